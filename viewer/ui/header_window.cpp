#include "header_window.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "edit_line_dialog.h"
#include "viewer_dialogs.h"

namespace vantreel {

namespace {
QFont CardFont() {
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPixelSize(12);
  return font;
}
}  // namespace

HeaderWindow::HeaderWindow(ViewerDialogs* dialogs, EditLineDialog* lineEditor, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      lineEditor_(lineEditor) {
  setObjectName("Form2");
  setWindowTitle("Header");
  setFixedSize(634, 364);

  StringGrid1 = new QTableWidget(0, 2);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setDefaultSectionSize(16);
  StringGrid1->verticalHeader()->setMinimumSectionSize(8);
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid1->setColumnWidth(0, 30);
  StringGrid1->setColumnWidth(1, 582);
  StringGrid1->setFont(CardFont());
  StringGrid1->setShowGrid(true);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setFixedWidth(30 + 582 + 4);
  StringGrid1->setFixedHeight(5);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setWidget(StringGrid1);
  ScrollBox1->setWidgetResizable(false);
  ScrollBox1->setFixedSize(627, 320);
  ScrollBox1->verticalScrollBar()->setSingleStep(17);
  ScrollBox1->horizontalScrollBar()->setSingleStep(20);

  Button1 = new QPushButton("Close");
  Button1->setObjectName("Button1");
  auto* hint = new QLabel("Double click a line to edit");
  hint->setObjectName("Label1");
  hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LabeledEdit1 = new QLineEdit("Unknown");
  LabeledEdit1->setObjectName("LabeledEdit1");
  auto* objectLabel = new QLabel("Object: ");
  objectLabel->setBuddy(LabeledEdit1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(objectLabel);
  bottom->addWidget(LabeledEdit1);
  bottom->addStretch();
  bottom->addWidget(hint);
  bottom->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(ScrollBox1);
  layout->addLayout(bottom);

  connect(Button1, &QPushButton::clicked, this, &HeaderWindow::Button1Click);
  connect(StringGrid1, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int, int) { StringGrid1SelectCell(row, column); });
  connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    StringGrid1SelectCell(row, column);
    StringGrid1DblClick();
  });
}

void HeaderWindow::SetCards(const std::vector<std::string>& cards, int cardCount) {
  StringGrid1->setRowCount(cardCount);
  for (int r = 0; r < cardCount; ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    number->setFlags(Qt::ItemIsEnabled);
    number->setBackground(palette().button());
    StringGrid1->setItem(r, 0, number);
    const QString text = r < static_cast<int>(cards.size())
                             ? QString::fromLatin1(cards[r].data(), static_cast<qsizetype>(cards[r].size()))
                             : QString();
    StringGrid1->setItem(r, 1, new QTableWidgetItem(text));
  }
  StringGrid1->setFixedHeight(17 * cardCount + 5);
}

int HeaderWindow::RowCount() const { return StringGrid1->rowCount(); }

QString HeaderWindow::Card(int row) const {
  const QTableWidgetItem* item = row >= 0 && row < RowCount() ? StringGrid1->item(row, 1) : nullptr;
  return item ? item->text() : QString();
}

void HeaderWindow::SetCard(int row, const QString& text) {
  if (row < 0 || row >= RowCount()) return;
  QTableWidgetItem* item = StringGrid1->item(row, 1);
  if (item) {
    item->setText(text);
  } else {
    StringGrid1->setItem(row, 1, new QTableWidgetItem(text));
  }
}

std::vector<std::string> HeaderWindow::Cards() const {
  std::vector<std::string> cards;
  for (int r = 0; r < RowCount(); ++r) cards.push_back(Card(r).toLatin1().toStdString());
  return cards;
}

QString HeaderWindow::ObjectName() const { return LabeledEdit1->text(); }

void HeaderWindow::Button1Click() { hide(); }

void HeaderWindow::StringGrid1SelectCell(int row, int /*column*/) {
  if (row >= 0) selectedRow_ = row;
}

void HeaderWindow::StringGrid1DblClick() {
  if (selectedRow_ < 0 || selectedRow_ >= RowCount()) return;
  lineEditor_->Edit1->setText(Card(selectedRow_));
  if (dialogs_->ExecModal(*lineEditor_) == QDialog::Accepted) {
    SetCard(selectedRow_, lineEditor_->Edit1->text());
  }
}

}  // namespace vantreel
