/*
 * Builds each requester's widget tree in its constructor: labelled line edits with default texts,
 * then the accept and cancel row from the base class at the bottom. Callers read back the raw
 * texts through the getters and turn them into values themselves with ParseTypedNumber or
 * ParseTypedInteger, which share one parse routine. The kernel requester fills its 25 cells from a
 * built-in kernel when a list entry is picked.
 */
#include "viewer/ui/requesters.h"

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

#include "common/ui/button_row.h"
#include "viewer/core/convolution.h"

namespace vantreel {

namespace {

// The typed text read by `convert(locale, text, &ok)` in the user's locale,
// else in the C locale.
template <typename T, typename Convert>
std::optional<T> ParseInUserOrCLocale(const QString& text, Convert convert) {
  // Trimmed once, so both locale attempts see the same text.
  const QString t = text.trimmed();
  bool ok = false;
  T v = convert(QLocale(), t, &ok);
  // Runs only when the user's locale rejects the text, and overwrites v. For example, " 2.5 " is
  // trimmed to "2.5", and if the user's locale rejects it the C locale gives 2.5. If both reject
  // it, the result is empty.
  if (!ok) v = convert(QLocale::c(), t, &ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

std::optional<double> ParseTypedNumber(const QString& text) {
  return ParseInUserOrCLocale<double>(
      text, [](const QLocale& locale, const QString& t, bool* ok) { return locale.toDouble(t, ok); });
}

std::optional<int> ParseTypedInteger(const QString& text) {
  return ParseInUserOrCLocale<int>(
      text, [](const QLocale& locale, const QString& t, bool* ok) { return locale.toInt(t, ok); });
}

QString NotANumberMessage(const QString& text) {
  // Quotes the text exactly as given, untrimmed.
  return "'" + text + "' is not a valid number";
}

namespace {

using tellwyn::ButtonRow;

// The object name lets the edit be found by name. The width is a minimum only, so layouts may
// stretch the edit.
QLineEdit* NewEdit(const char* name, const QString& text, int width = 60) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(name);
  edit->setMinimumWidth(width);
  return edit;
}

}  // namespace

Requester::Requester(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle("Requester");
  setModal(true);
}

QHBoxLayout* Requester::AcceptCancelRow(const char* acceptName, const QString& acceptCaption,
                                        const char* cancelName) {
  acceptButton_ = tellwyn::NewClosingButton(this, acceptName, acceptCaption, tellwyn::ClosesWith::kAccept);
  // As the default button, it is pressed when Enter is hit in any edit.
  acceptButton_->setDefault(true);
  cancelButton_ = tellwyn::NewClosingButton(this, cancelName, "Cancel", tellwyn::ClosesWith::kReject);
  return ButtonRow(acceptButton_, cancelButton_);
}

void Requester::CentreOn(const QWidget* owner) {
  // With no owner, the requester keeps its current position.
  if (owner == nullptr) return;
  // Sizes the dialog to its contents first, so width() and height() are right before it is first
  // shown. For example, an owner at left 100 and width 800 with a dialog 200 wide gives left 100 +
  // 400 - 100 = 400.
  adjustSize();
  const QRect frame = owner->frameGeometry();
  move(frame.left() + frame.width() / 2 - width() / 2, frame.top() + frame.height() / 2 - height() / 2);
}

NumberRequester::NumberRequester(QWidget* parent) : Requester(parent) {
  setObjectName("Form3");
  caption_ = new QLabel("Enter a number:");
  caption_->setObjectName("Label1");
  numberEdit_ = NewEdit("Editor", "1", 120);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption_);
  layout->addWidget(numberEdit_);
  layout->addLayout(AcceptCancelRow("Button1", "OK", "Button2"));
}

QString NumberRequester::NumberText() const { return numberEdit_->text(); }

KernelRequester::KernelRequester(QWidget* parent) : Requester(parent) {
  setObjectName("Form4");
  auto* title = new QLabel("Convolve with kernel:");
  title->setObjectName("Label1");
  kernelChoice_ = new QComboBox;
  kernelChoice_->setObjectName("ComboBox1");
  kernelChoice_->setEditable(true);
  kernelChoice_->addItems({"Kernel 1", "Kernel 2", "Kernel 2 FMHM"});
  // No list entry is selected, and the text reads "None", while the cells hold the default kernel
  // below.
  kernelChoice_->setCurrentIndex(-1);
  kernelChoice_->setEditText("None");
  auto* grid = new QGridLayout;
  // Cell i goes to row i / 5 and column i % 5. Cell 12 is therefore row 2, column 2, the centre,
  // and it alone starts at 1.0, so the starting kernel is the identity.
  for (int i = 0; i < 25; ++i) {
    const QByteArray name = "Edit" + QByteArray::number(i + 1);
    cellEdits_[i] = NewEdit(name.constData(), i == 12 ? "1.0" : "0.0", 70);
    grid->addWidget(cellEdits_[i], i / 5, i % 5);
  }
  removeNegativesBox_ = new QCheckBox("Remove negative values");
  removeNegativesBox_->setObjectName("CheckBox1");
  // activated fires only on a user's choice, not on setCurrentIndex, so the setup above never
  // overwrites the cells.
  connect(kernelChoice_, qOverload<int>(&QComboBox::activated), this, &KernelRequester::onKernelChosen);
  auto* top = new QHBoxLayout;
  top->addWidget(title);
  top->addWidget(kernelChoice_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(grid);
  layout->addWidget(removeNegativesBox_);
  layout->addLayout(AcceptCancelRow("Button1", "OK", "Button3"));
}

void KernelRequester::onKernelChosen(int index) {
  if (index < 0 || index > 2) return;
  const auto& kernel = BuiltInKernel(index);
  for (int i = 0; i < 25; ++i) {
    // Written in the user's locale with up to 6 significant digits, so ParseTypedNumber reads them
    // back on its first attempt.
    cellEdits_[i]->setText(QLocale().toString(static_cast<double>(kernel[i]), 'g', 6));
  }
}

QString KernelRequester::CellText(int cell) const { return cellEdits_[cell]->text(); }

bool KernelRequester::RemoveNegatives() const { return removeNegativesBox_->isChecked(); }

SliceRequester::SliceRequester(QWidget* parent) : Requester(parent) {
  setObjectName("Form5");
  axisCaption_ = new QLabel("Fixed row:");
  axisCaption_->setObjectName("Label1");
  // The position starts at 0, and the file name at "slice.dat".
  positionEdit_ = NewEdit("Edit1", "0");
  fileEdit_ = NewEdit("Edit2", "slice.dat", 160);
  auto* form = new QFormLayout;
  form->addRow(axisCaption_, positionEdit_);
  form->addRow("Print to file:", fileEdit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(AcceptCancelRow("Button1", "OK", "Button2"));
}

void SliceRequester::SetAxisCaption(const QString& caption) { axisCaption_->setText(caption); }

QString SliceRequester::PositionText() const { return positionEdit_->text(); }

QString SliceRequester::FileText() const { return fileEdit_->text(); }

PsfRequester::PsfRequester(QWidget* parent) : Requester(parent) {
  setObjectName("Form6");
  psfGroup_ = new QGroupBox("GroupBox1");
  psfGroup_->setObjectName("GroupBox1");
  // Filled in the order of Field, which Text relies on to index this array.
  edits_[0] = NewEdit("Edit1", "0");
  edits_[1] = NewEdit("Edit2", "0");
  edits_[2] = NewEdit("Edit3", "0");
  edits_[3] = NewEdit("Edit4", "psf.dat", 120);
  auto* psf = new QFormLayout(psfGroup_);
  psf->addRow("X position:", edits_[0]);
  psf->addRow("Y position:", edits_[1]);
  psf->addRow("Radius:", edits_[2]);
  psf->addRow("Print to file:", edits_[3]);

  starsGroup_ = new QGroupBox("Add artifitial stars");
  starsGroup_->setObjectName("GroupBox2");
  edits_[4] = NewEdit("Edit5", "100");
  edits_[5] = NewEdit("Edit6", "3");
  edits_[6] = NewEdit("Edit7", "5000");
  edits_[7] = NewEdit("Edit8", "300");
  edits_[8] = NewEdit("Edit9", "300");
  edits_[9] = NewEdit("Edit10", "1000");
  edits_[10] = NewEdit("Edit11", "1000");
  auto* stars = new QFormLayout(starsGroup_);
  stars->addRow("Stars:", edits_[4]);
  stars->addRow("FWHM:", edits_[5]);
  stars->addRow("Maximum:", edits_[6]);
  // Width and height share one row, separated by an "x" label.
  auto* box = new QHBoxLayout;
  box->addWidget(edits_[7]);
  box->addWidget(new QLabel("x"));
  box->addWidget(edits_[8]);
  box->addWidget(new QLabel("piksels:"));
  stars->addRow("Box size:", box);
  // Both centroid coordinates share one row. The row's own label supplies "X=", and a label
  // between the edits supplies "Y=".
  auto* centre = new QHBoxLayout;
  centre->addWidget(edits_[9]);
  centre->addWidget(new QLabel("Y="));
  centre->addWidget(edits_[10]);
  stars->addRow("Centroid: X=", centre);

  auto* groups = new QHBoxLayout;
  groups->addWidget(psfGroup_);
  groups->addWidget(starsGroup_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addLayout(AcceptCancelRow("Button1", "Proceed", "Button2"));
}

// The Field value is the index into edits_. For example, Field::BoxHeight is 8, which is the edit
// named "Edit9".
QString PsfRequester::Text(Field field) const { return edits_[static_cast<int>(field)]->text(); }

}  // namespace vantreel
