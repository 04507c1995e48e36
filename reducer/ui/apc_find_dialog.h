// The APC editor's find dialog: the text to find, "Match case" and "Whole
// word" options and a "Find Next" button. It searches downwards only, so no
// direction choice is shown. Not modal: the editor stays usable.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace kestrune {

class ApcFindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ApcFindDialog(QWidget* parent = nullptr);

  QString findText() const;
  void setFindText(const QString& text);
  bool matchCase() const;
  bool wholeWord() const;
  void setMatchCase(bool on);
  void setWholeWord(bool on);

 signals:
  // "Find Next" was pressed.
  void find();

 private:
  QLineEdit* text_;
  QCheckBox* matchCase_;
  QCheckBox* wholeWord_;
};

}  // namespace kestrune
