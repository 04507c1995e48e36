// Parts the small dialogs of the database program share: labelled number
// edits, the button row and the conversion of an edit's text.
#pragma once

#include <QString>
#include <optional>

#include "common/ui/button_row.h"
#include "database/ui/number_edit.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace morvane {

// A labelled edit named `name`: the label above the edit, as the dialogs
// have always shown them.
QLineEdit* AddLabeledEdit(QVBoxLayout* layout, const char* name, const QString& label, NumberKeys keys,
                          const QString& text);

// The accepting and the cancelling button, right-aligned.
using tellwyn::ButtonRow;

// The number in an edit, or empty with the conversion error in `error`
// (when given).
std::optional<double> ReadDouble(const QLineEdit* edit, QString* error);
std::optional<int> ReadInt(const QLineEdit* edit, QString* error);

}  // namespace morvane
