/*
 * Sets up a non-modal "Find" window whose widgets the caller reads back through accessors, since
 * the window runs no search of its own. "Find Next" is wired straight to the find() signal. Cancel
 * only hides the window, so the typed text and check-box states remain for the next show.
 */
#include "find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FindDialog1");
  setWindowTitle("Find");
  setModal(false);
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel("Fi&nd what:", this);
  text_ = new QLineEdit(this);
  text_->setObjectName("FindText");
  label->setBuddy(text_);
  matchCase_ = new QCheckBox("Match &case", this);
  matchCase_->setObjectName("MatchCase");
  wholeWord_ = new QCheckBox("Match &whole word only", this);
  wholeWord_->setObjectName("WholeWord");
  auto* next = new QPushButton("&Find Next", this);
  next->setObjectName("FindNext");
  // The default button, so Enter inside the window emits find().
  next->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  // Row 0 holds the label, text and Find Next; row 1 holds "whole word" across two columns and
  // Cancel; row 2 holds "match case".
  grid->addWidget(label, 0, 0);
  grid->addWidget(text_, 0, 1);
  grid->addWidget(next, 0, 2);
  grid->addWidget(wholeWord_, 1, 0, 1, 2);
  grid->addWidget(cancel, 1, 2);
  grid->addWidget(matchCase_, 2, 0, 1, 2);
  connect(next, &QPushButton::clicked, this, &TFindDialog::find);
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString TFindDialog::findText() const { return text_->text(); }
void TFindDialog::setFindText(const QString& text) { text_->setText(text); }
bool TFindDialog::matchCase() const { return matchCase_->isChecked(); }
bool TFindDialog::wholeWord() const { return wholeWord_->isChecked(); }
void TFindDialog::setMatchCase(bool on) { matchCase_->setChecked(on); }
void TFindDialog::setWholeWord(bool on) { wholeWord_->setChecked(on); }
