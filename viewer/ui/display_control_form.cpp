/*
 * Builds TDisplayCtr, the Display Control tool window, which shows a displayed value range in
 * LabeledEdit1 (minimum) and LabeledEdit2 (maximum). BitBtn1 ("Apply") parses both edits and hands
 * the two numbers to onApply. BitBtn2 ("Restore") just calls onRestore, and the owner recomputes
 * the range and writes it back with ShowRange. Parse errors are reported through the ViewerDialogs
 * passed in. FormCreate places the window from the settings store at construction.
 */
#include "display_control_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "display_mapping.h"
#include "requesters.h"
#include "settings_store.h"
#include "viewer_dialogs.h"

namespace vantreel {

TDisplayCtr::TDisplayCtr(ViewerDialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), dialogs_(dialogs) {
  setObjectName("DisplayCtr");
  setWindowTitle("Display Control");

  LabeledEdit1 = new QLineEdit;
  LabeledEdit1->setObjectName("LabeledEdit1");
  LabeledEdit2 = new QLineEdit;
  LabeledEdit2->setObjectName("LabeledEdit2");
  BitBtn1 = new QPushButton("Apply");
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("Restore");
  BitBtn2->setObjectName("BitBtn2");

  auto* form = new QFormLayout;
  form->addRow("Min Pixel Value: ", LabeledEdit1);
  form->addRow("Max Pixel Value: ", LabeledEdit2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  // The layout set on this widget reparents the parentless edits and buttons to the window.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(BitBtn1, &QPushButton::clicked, this, &TDisplayCtr::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TDisplayCtr::BitBtn2Click);
  FormCreate();
}

void TDisplayCtr::FormCreate() {
  // The defaults position the window even when no settings were stored; a stored position replaces
  // them.
  ViewerSettings defaults;
  move(defaults.displayLeft, defaults.displayTop);
  if (const auto stored = ReadStoredSettings()) move(stored->displayLeft, stored->displayTop);
}

// The edits are written and read in the user's locale, so what is shown
// is always accepted back ("835,33" under a decimal-comma locale); a value
// typed with a point is accepted too.
void TDisplayCtr::ShowRange(float displayMin, float displayMax) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  LabeledEdit1->setText(locale.toString(static_cast<double>(displayMin), 'f', 2));
  LabeledEdit2->setText(locale.toString(static_cast<double>(displayMax), 'f', 2));
}

void TDisplayCtr::BitBtn1Click() {
  const auto displayMin = ParseTypedNumber(LabeledEdit1->text());
  const auto displayMax = ParseTypedNumber(LabeledEdit2->text());
  // Either value failing stops the whole apply, so the owner never gets half a range.
  if (!displayMin || !displayMax) {
    // When both fail, the minimum's text is quoted, since the check looks at displayMin first.
    const QString bad = displayMin ? LabeledEdit2->text() : LabeledEdit1->text();
    dialogs_->ShowMessage(this, "Error", "'" + bad + "' is not a valid floating point value");
    return;
  }
  // An unset onApply makes Apply a no-op; no ordering of minimum against maximum is checked here.
  if (onApply) onApply(static_cast<float>(*displayMin), static_cast<float>(*displayMax));
}

void TDisplayCtr::BitBtn2Click() {
  if (onRestore) onRestore();
}

}  // namespace vantreel
