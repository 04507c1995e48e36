/*
 * Builds the Header tool window, a fixed-size window whose two-column grid lists the header cards:
 * the card number in column 0 and the card text in column 1. The grid is never taller than its
 * content. Instead, it sits in a scroll area, and SetCards sizes it to 17 pixels a row, so the
 * scroll area does the scrolling. Selecting a cell records its row. A double click opens the
 * shared line editor on that row and, on Accept, writes the edited text back. Cards returns the
 * rows as Latin-1 strings for saving.
 */
#include "viewer/ui/header_window.h"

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

#include "viewer/ui/edit_line_dialog.h"
#include "viewer/ui/viewer_dialogs.h"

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

  grid_ = new QTableWidget(0, 2);
  grid_->setObjectName("StringGrid1");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  // A 16-pixel row plus its one-pixel grid line makes the 17-pixel pitch used by SetCards and by
  // the scroll step below.
  grid_->verticalHeader()->setDefaultSectionSize(16);
  grid_->verticalHeader()->setMinimumSectionSize(8);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->setColumnWidth(0, 30);
  grid_->setColumnWidth(1, 582);
  grid_->setFont(CardFont());
  grid_->setShowGrid(true);
  // In-place editing is off; cards change only through the line editor on double click.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setFixedWidth(30 + 582 + 4);
  // Five pixels while empty; SetCards gives the real height.
  grid_->setFixedHeight(5);

  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName("ScrollBox1");
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setWidget(grid_);
  // Not resizable, so the grid keeps the height SetCards gave it, and the scroll area scrolls over
  // it.
  scrollArea_->setWidgetResizable(false);
  scrollArea_->setFixedSize(627, 320);
  scrollArea_->verticalScrollBar()->setSingleStep(17);
  scrollArea_->horizontalScrollBar()->setSingleStep(20);

  closeButton_ = new QPushButton("Close");
  closeButton_->setObjectName("Button1");
  auto* hint = new QLabel("Double click a line to edit");
  hint->setObjectName("Label1");
  hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  objectEdit_ = new QLineEdit("Unknown");
  objectEdit_->setObjectName("LabeledEdit1");
  auto* objectLabel = new QLabel("Object: ");
  objectLabel->setBuddy(objectEdit_);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(objectLabel);
  bottom->addWidget(objectEdit_);
  bottom->addStretch();
  bottom->addWidget(hint);
  bottom->addWidget(closeButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(scrollArea_);
  layout->addLayout(bottom);

  connect(closeButton_, &QPushButton::clicked, this, &HeaderWindow::onCloseClicked);
  connect(grid_, &QTableWidget::currentCellChanged, this,
          [this](int row, int column, int, int) { onCellSelected(row, column); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    // The row is recorded before editing, so the editor opens on the clicked row, even before
    // currentCellChanged has arrived for it.
    onCellSelected(row, column);
    onCellDoubleClicked();
  });
}

void HeaderWindow::SetCards(const std::vector<std::string>& cards, int cardCount) {
  grid_->setRowCount(cardCount);
  for (int r = 0; r < cardCount; ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    // Enabled but not selectable, so selecting a number cell does not give it a highlight.
    number->setFlags(Qt::ItemIsEnabled);
    number->setBackground(palette().button());
    grid_->setItem(r, 0, number);
    // Rows beyond the supplied cards stay empty, and cards beyond cardCount are not shown; the
    // size is passed so the text is taken by byte count.
    const QString text = r < static_cast<int>(cards.size())
                             ? QString::fromLatin1(cards[r].data(), static_cast<qsizetype>(cards[r].size()))
                             : QString();
    grid_->setItem(r, 1, new QTableWidgetItem(text));
  }
  // For 36 cards this is 17 * 36 + 5 = 617 pixels, more than the 320-pixel scroll area, so a
  // scroll bar appears.
  grid_->setFixedHeight(17 * cardCount + 5);
}

int HeaderWindow::RowCount() const { return grid_->rowCount(); }

QString HeaderWindow::Card(int row) const {
  // A negative or too-large row, or a row with no text item, gives an empty string.
  const QTableWidgetItem* item = row >= 0 && row < RowCount() ? grid_->item(row, 1) : nullptr;
  return item ? item->text() : QString();
}

void HeaderWindow::SetCard(int row, const QString& text) {
  // Rows outside the grid are ignored; a missing item is created.
  if (row < 0 || row >= RowCount()) return;
  QTableWidgetItem* item = grid_->item(row, 1);
  if (item) {
    item->setText(text);
  } else {
    grid_->setItem(row, 1, new QTableWidgetItem(text));
  }
}

std::vector<std::string> HeaderWindow::Cards() const {
  std::vector<std::string> cards;
  for (int r = 0; r < RowCount(); ++r) cards.push_back(Card(r).toLatin1().toStdString());
  return cards;
}

QString HeaderWindow::ObjectName() const { return objectEdit_->text(); }

void HeaderWindow::onCloseClicked() { hide(); }

void HeaderWindow::onCellSelected(int row, int /*column*/) {
  if (row >= 0) selectedRow_ = row;
}

void HeaderWindow::onCellDoubleClicked() {
  // selectedRow_ starts at 0 and can outlive a SetCards that shrinks the grid, so it is checked
  // against the current row count.
  if (selectedRow_ < 0 || selectedRow_ >= RowCount()) return;
  lineEditor_->SetLine(Card(selectedRow_));
  // Only Accept writes back; Cancel leaves the card as it was.
  if (dialogs_->ExecModal(*lineEditor_) == QDialog::Accepted) {
    SetCard(selectedRow_, lineEditor_->Line());
  }
}

}  // namespace vantreel
