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

  QLineEdit* LabeledEdit1 = nullptr;  // "Min Pixel Value: "
  QLineEdit* LabeledEdit2 = nullptr;  // "Max Pixel Value: "
  QPushButton* BitBtn1 = nullptr;     // "Apply"
  QPushButton* BitBtn2 = nullptr;     // "Restore"

 public slots:
  void FormCreate();  // position from the settings store
  void BitBtn1Click();
  void BitBtn2Click();

 private:
  ViewerDialogs* dialogs_;
};

}  // namespace vantreel
