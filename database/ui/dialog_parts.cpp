/*
 * Builds labelled number edits for the small dialogs and converts an edit's text by the locale.
 * The conversion fills the caller's error text only when it fails and a place for the error was
 * given.
 */
#include "database/ui/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvane {

QLineEdit* AddLabeledEdit(QVBoxLayout* layout, const char* name, const QString& label, NumberKeys keys,
                          const QString& text) {
  auto* caption = new QLabel(label);
  auto* edit = new QLineEdit(text);
  edit->setObjectName(name);
  // The buddy lets the label's mnemonic move focus to the edit.
  caption->setBuddy(edit);
  SetNumberKeys(edit, keys);
  layout->addWidget(caption);
  layout->addWidget(edit);
  return edit;
}

std::optional<double> ReadDouble(const QLineEdit* edit, QString* error) {
  auto value = ParseLocaleDouble(edit->text());
  if (!value && error) *error = NotAFloatMessage(edit->text());
  return value;
}

std::optional<int> ReadInt(const QLineEdit* edit, QString* error) {
  auto value = ParseLocaleInt(edit->text());
  if (!value && error) *error = NotAnIntegerMessage(edit->text());
  return value;
}

}  // namespace morvane
