/*
 * Builds the APC editor's find box, which does no searching itself and only holds the text and two
 * options. "Find Next" re-emits the find() signal, and the listener reads findText(), matchCase()
 * and wholeWord() at that moment. Cancel hides the dialog rather than closing it, so the text and
 * options are still there the next time it is shown.
 */
#include "reducer/ui/apc_find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kestrune {

ApcFindDialog::ApcFindDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("FindDialog1");
  setWindowTitle("Find");
  setModal(false);
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel("Fi&nd what:", this);
  text_ = new QLineEdit(this);
  text_->setObjectName("FindText");
  // The buddy lets the Alt+N mnemonic in the label move the focus into the text field.
  label->setBuddy(text_);
  matchCase_ = new QCheckBox("Match &case", this);
  matchCase_->setObjectName("MatchCase");
  wholeWord_ = new QCheckBox("Match &whole word only", this);
  wholeWord_->setObjectName("WholeWord");
  auto* next = new QPushButton("&Find Next", this);
  next->setObjectName("FindNext");
  // As the default button, Enter in the text field presses "Find Next".
  next->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(text_, 0, 1);
  grid->addWidget(next, 0, 2);
  grid->addWidget(wholeWord_, 1, 0, 1, 2);
  grid->addWidget(cancel, 1, 2);
  grid->addWidget(matchCase_, 2, 0, 1, 2);
  connect(next, &QPushButton::clicked, this, &ApcFindDialog::find);
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
}

QString ApcFindDialog::findText() const { return text_->text(); }
void ApcFindDialog::setFindText(const QString& text) { text_->setText(text); }
bool ApcFindDialog::matchCase() const { return matchCase_->isChecked(); }
bool ApcFindDialog::wholeWord() const { return wholeWord_->isChecked(); }
void ApcFindDialog::setMatchCase(bool on) { matchCase_->setChecked(on); }
void ApcFindDialog::setWholeWord(bool on) { wholeWord_->setChecked(on); }

}  // namespace kestrune
