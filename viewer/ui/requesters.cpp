#include "requesters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "convolution.h"

namespace vantreel {

std::optional<double> ParseTypedNumber(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  double v = QLocale().toDouble(t, &ok);
  if (!ok) v = QLocale::c().toDouble(t, &ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<int> ParseTypedInteger(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  int v = QLocale().toInt(t, &ok);
  if (!ok) v = QLocale::c().toInt(t, &ok);
  if (!ok) return std::nullopt;
  return v;
}

QString NotANumberMessage(const QString& text) {
  return "'" + text + "' is not a valid number";
}

namespace {

QLineEdit* NewEdit(const char* name, const QString& text, int width = 60) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(name);
  edit->setMinimumWidth(width);
  return edit;
}

QPushButton* NewButton(const char* name, const QString& caption) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  return button;
}

QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace

Requester::Requester(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle("Requester");
  setModal(true);
}

void Requester::CentreOn(const QWidget* owner) {
  if (owner == nullptr) return;
  adjustSize();
  const QRect frame = owner->frameGeometry();
  move(frame.left() + frame.width() / 2 - width() / 2, frame.top() + frame.height() / 2 - height() / 2);
}

TForm3::TForm3(QWidget* parent) : Requester(parent) {
  setObjectName("Form3");
  Label1 = new QLabel("Enter a number:");
  Label1->setObjectName("Label1");
  Editor = NewEdit("Editor", "1", 120);
  Button1 = NewButton("Button1", "OK");
  Button1->setDefault(true);
  Button2 = NewButton("Button2", "Cancel");
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Editor);
  layout->addLayout(ButtonRow(Button1, Button2));
}

TForm4::TForm4(QWidget* parent) : Requester(parent) {
  setObjectName("Form4");
  auto* title = new QLabel("Convolve with kernel:");
  title->setObjectName("Label1");
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(true);
  ComboBox1->addItems({"Kernel 1", "Kernel 2", "Kernel 2 FMHM"});
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->setEditText("None");
  auto* grid = new QGridLayout;
  for (int i = 0; i < 25; ++i) {
    const QByteArray name = "Edit" + QByteArray::number(i + 1);
    Edits[i] = NewEdit(name.constData(), i == 12 ? "1.0" : "0.0", 70);
    grid->addWidget(Edits[i], i / 5, i % 5);
  }
  CheckBox1 = new QCheckBox("Remove negative values");
  CheckBox1->setObjectName("CheckBox1");
  Button1 = NewButton("Button1", "OK");
  Button1->setDefault(true);
  Button3 = NewButton("Button3", "Cancel");
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
  connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &TForm4::ComboBox1Change);
  auto* top = new QHBoxLayout;
  top->addWidget(title);
  top->addWidget(ComboBox1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(grid);
  layout->addWidget(CheckBox1);
  layout->addLayout(ButtonRow(Button1, Button3));
}

void TForm4::ComboBox1Change(int index) {
  if (index < 0 || index > 2) return;
  const auto& kernel = BuiltInKernel(index);
  for (int i = 0; i < 25; ++i) {
    Edits[i]->setText(QLocale().toString(static_cast<double>(kernel[i]), 'g', 6));
  }
}

TForm5::TForm5(QWidget* parent) : Requester(parent) {
  setObjectName("Form5");
  Label1 = new QLabel("Fixed row:");
  Label1->setObjectName("Label1");
  Edit1 = NewEdit("Edit1", "0");
  Edit2 = NewEdit("Edit2", "slice.dat", 160);
  Button1 = NewButton("Button1", "OK");
  Button1->setDefault(true);
  Button2 = NewButton("Button2", "Cancel");
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  auto* form = new QFormLayout;
  form->addRow(Label1, Edit1);
  form->addRow("Print to file:", Edit2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(ButtonRow(Button1, Button2));
}

TForm6::TForm6(QWidget* parent) : Requester(parent) {
  setObjectName("Form6");
  GroupBox1 = new QGroupBox("GroupBox1");
  GroupBox1->setObjectName("GroupBox1");
  Edit1 = NewEdit("Edit1", "0");
  Edit2 = NewEdit("Edit2", "0");
  Edit3 = NewEdit("Edit3", "0");
  Edit4 = NewEdit("Edit4", "psf.dat", 120);
  auto* psf = new QFormLayout(GroupBox1);
  psf->addRow("X position:", Edit1);
  psf->addRow("Y position:", Edit2);
  psf->addRow("Radius:", Edit3);
  psf->addRow("Print to file:", Edit4);

  GroupBox2 = new QGroupBox("Add artifitial stars");
  GroupBox2->setObjectName("GroupBox2");
  Edit5 = NewEdit("Edit5", "100");
  Edit6 = NewEdit("Edit6", "3");
  Edit7 = NewEdit("Edit7", "5000");
  Edit8 = NewEdit("Edit8", "300");
  Edit9 = NewEdit("Edit9", "300");
  Edit10 = NewEdit("Edit10", "1000");
  Edit11 = NewEdit("Edit11", "1000");
  auto* stars = new QFormLayout(GroupBox2);
  stars->addRow("Stars:", Edit5);
  stars->addRow("FWHM:", Edit6);
  stars->addRow("Maximum:", Edit7);
  auto* box = new QHBoxLayout;
  box->addWidget(Edit8);
  box->addWidget(new QLabel("x"));
  box->addWidget(Edit9);
  box->addWidget(new QLabel("piksels:"));
  stars->addRow("Box size:", box);
  auto* centre = new QHBoxLayout;
  centre->addWidget(Edit10);
  centre->addWidget(new QLabel("Y="));
  centre->addWidget(Edit11);
  stars->addRow("Centroid: X=", centre);

  Button1 = NewButton("Button1", "Proceed");
  Button1->setDefault(true);
  Button2 = NewButton("Button2", "Cancel");
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  auto* groups = new QHBoxLayout;
  groups->addWidget(GroupBox1);
  groups->addWidget(GroupBox2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addLayout(ButtonRow(Button1, Button2));
}

}  // namespace vantreel
