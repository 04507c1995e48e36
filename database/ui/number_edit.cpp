/*
 * Builds the number fields' key filter and the locale conversions on one locale object. UserLocale
 * copies the default locale, refusing group separators on input and leaving them out on output.
 * Every validate, parse and format call builds that locale afresh, so a change of the default
 * locale reaches the next call. The validator checks only which characters appear and how often;
 * whether the text converts is left to ParseLocaleDouble and ParseLocaleInt.
 */
#include "database/ui/number_edit.h"

#include <QLineEdit>
#include <QLocale>

namespace morvane {

namespace {

QLocale UserLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
  return locale;
}

}  // namespace

NumberKeyValidator::NumberKeyValidator(NumberKeys keys, QObject* parent) : QValidator(parent), keys_(keys) {}

// The scan counts separators and minus signs, with '-' and the locale's own sign sharing one
// counter. The pre-increment lets the first of each pass and makes the second fail. Position is
// not checked, so "5-" passes here and is left to the conversion. Non-ASCII digits are refused.
// The result is never Intermediate, so an empty text is Acceptable.
QValidator::State NumberKeyValidator::validate(QString& input, int&) const {
  const QLocale locale = UserLocale();
  const QString separator = locale.decimalPoint();
  const QString minus = locale.negativeSign();
  int separators = 0, minuses = 0;
  for (int i = 0; i < input.size(); ++i) {
    const QChar c = input[i];
    if (c.isDigit() && c.unicode() < 128) continue;
    if (keys_ != NumberKeys::Digits && QString(c) == separator && ++separators == 1) continue;
    if (keys_ == NumberKeys::SignedDecimal && (c == u'-' || QString(c) == minus) && ++minuses == 1) continue;
    return Invalid;
  }
  return Acceptable;
}

// The validator is parented to the edit, so Qt deletes it with the edit.
void SetNumberKeys(QLineEdit* edit, NumberKeys keys) { edit->setValidator(new NumberKeyValidator(keys, edit)); }

std::optional<double> ParseLocaleDouble(const QString& text) {
  bool ok = false;
  QString trimmed = text.trimmed();
  double value = UserLocale().toDouble(trimmed, &ok);
  if (!ok) {
    // A minus typed as '-' where the locale's sign is another character.
    if (trimmed.startsWith(u'-')) value = -UserLocale().toDouble(trimmed.mid(1), &ok);
  }
  if (!ok) return std::nullopt;
  return value;
}

std::optional<int> ParseLocaleInt(const QString& text) {
  bool ok = false;
  // Unlike ParseLocaleDouble, there is no retry with a leading '-' stripped here.
  int value = UserLocale().toInt(text.trimmed(), &ok);
  if (!ok) return std::nullopt;
  return value;
}

// Group separators are omitted, so 1234.5 with one decimal gives "1234.5" or "1234,5", a text the
// validator and the parsers accept.
QString FormatLocaleFixed(double value, int decimals) { return UserLocale().toString(value, 'f', decimals); }

QString NotAFloatMessage(const QString& text) { return "'" + text + "' is not a valid floating point value."; }

QString NotAnIntegerMessage(const QString& text) { return "'" + text + "' is not a valid integer value."; }

}  // namespace morvane
