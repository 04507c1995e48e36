// Numbers a person types into or reads from the window follow the user's
// locale ("3,0" under de_DE); files and the command line always use ".".
#pragma once

#include <QLocale>
#include <QString>

#include <cmath>
#include <string>

namespace kestrune_ui {

// The user's locale without group separators: "56000", never "56.000".
inline QLocale UserNumberLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return locale;
}

// A number in fixed notation with `decimals` decimals, for an edit.
inline QString UserNumberText(double value, int decimals) {
  return UserNumberLocale().toString(value, 'f', decimals);
}

// The typed text in the C notation the settings parser reads: a number in the
// user's locale is converted ("13,8" -> "13.8"); anything else is handed on
// as typed, so "13.8" is read the same way in every locale.
inline std::string CNumberText(const QString& typed) {
  bool ok = false;
  const double value = UserNumberLocale().toDouble(typed.trimmed(), &ok);
  if (ok && std::isfinite(value)) return QString::number(value, 'g', 17).toStdString();
  return typed.toStdString();
}

}  // namespace kestrune_ui
