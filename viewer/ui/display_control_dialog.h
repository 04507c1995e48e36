// The Display Control window: the displayed value range typed by hand
// ("Apply") or recomputed from the image ("Restore").
#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace vantreel {

class ViewerDialogs;

class DisplayControlDialog : public QWidget {
  Q_OBJECT

 public:
  DisplayControlDialog(ViewerDialogs* dialogs, QWidget* parent = nullptr);

  // Called by "Apply" with the two numbers, and by "Restore".
  std::function<void(float displayMin, float displayMax)> onApply;
  std::function<void()> onRestore;

  // Shows a range in the edits, two decimals each.
  void ShowRange(float displayMin, float displayMax);

 private slots:
  void onApplyClicked();
  void onRestoreClicked();

 private:
  void RestorePosition();  // from the settings store

  QLineEdit* minEdit_ = nullptr;  // "Min Pixel Value: "
  QLineEdit* maxEdit_ = nullptr;  // "Max Pixel Value: "
  QPushButton* applyButton_ = nullptr;
  QPushButton* restoreButton_ = nullptr;
  ViewerDialogs* dialogs_;
};

}  // namespace vantreel
