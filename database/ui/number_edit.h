// Number fields of the dialogs: which keys they take and how their text
// converts. Numbers in windows follow the user's locale (QLocale()): its
// decimal separator is the one accepted and converted; files never see
// these texts.
#pragma once

#include <QString>
#include <QValidator>
#include <optional>

class QLineEdit;

namespace morvane {

enum class NumberKeys {
  Digits,         // digits only
  Decimal,        // digits and one decimal separator
  SignedDecimal,  // digits, one decimal separator and one minus sign
};

// Refuses every text with a character outside the kind's set, a second
// decimal separator or a second minus sign, wherever the caret stands.
class NumberKeyValidator : public QValidator {
 public:
  NumberKeyValidator(NumberKeys keys, QObject* parent);
  State validate(QString& input, int& pos) const override;

 private:
  NumberKeys keys_;
};

// Installs the key filter on `edit`.
void SetNumberKeys(QLineEdit* edit, NumberKeys keys);

// The number in a text typed in the user's locale (a decimal comma where
// the locale has one; group separators refused). Empty when it does not
// convert.
std::optional<double> ParseLocaleDouble(const QString& text);
std::optional<int> ParseLocaleInt(const QString& text);

// A value in the user's locale in fixed notation with `decimals` decimals.
QString FormatLocaleFixed(double value, int decimals);

// The conversion error texts: "'abc' is not a valid floating point value."
// and "'' is not a valid integer value."
QString NotAFloatMessage(const QString& text);
QString NotAnIntegerMessage(const QString& text);

}  // namespace morvane
