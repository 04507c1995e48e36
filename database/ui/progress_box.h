// The progress box "Zzz...": a text line, a gauge 0..100 and, for long
// runs that can stop part-way, a Cancel button.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace morvane {

class ProgressBox : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressBox(QWidget* parent = nullptr);

  // Shows or hides the Cancel button (shown for the AoV search).
  void SetCancellable(bool cancellable);
  void SetText(const QString& text);
  void SetProgress(int percent);

 signals:
  void cancelRequested();

 protected:
  void reject() override;  // Escape and the close request mean Cancel

 private:
  QLabel* textLabel_ = nullptr;
  QProgressBar* gauge_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace morvane
