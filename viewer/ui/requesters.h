// The small modal requesters of the image commands: a number (TForm3), a
// 5 x 5 kernel (TForm4), a slice (TForm5), and a PSF box or artificial
// stars (TForm6). Each is centred on the main window when shown and keeps
// the texts typed into it between uses.
#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantreel {

// Numbers typed into a window: the user's locale first, then the C locale
// (so "2.5" works under a decimal-comma locale too).
std::optional<double> ParseTypedNumber(const QString& text);
std::optional<int> ParseTypedInteger(const QString& text);
// The message shown for a text that is not a number.
QString NotANumberMessage(const QString& text);

// Base of the requesters: a tool window without border icons, caption
// "Requester", centred on `owner` when shown.
class Requester : public QDialog {
  Q_OBJECT
 public:
  explicit Requester(QWidget* parent);
  // top := owner top + owner height / 2 - own height / 2, likewise left.
  void CentreOn(const QWidget* owner);
};

// Number requester (unit Numdialog).
class TForm3 : public Requester {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
  QLabel* Label1 = nullptr;
  QLineEdit* Editor = nullptr;
  QPushButton* Button1 = nullptr;  // "OK"
  QPushButton* Button2 = nullptr;  // "Cancel"
};

// Kernel requester (unit Kerndialog).
class TForm4 : public Requester {
  Q_OBJECT
 public:
  explicit TForm4(QWidget* parent = nullptr);
  QComboBox* ComboBox1 = nullptr;
  QLineEdit* Edits[25] = {};  // Edit1 .. Edit25, top row first
  QCheckBox* CheckBox1 = nullptr;  // "Remove negative values"
  QPushButton* Button1 = nullptr;  // "OK"
  QPushButton* Button3 = nullptr;  // "Cancel"

 public slots:
  void ComboBox1Change(int index);
};

// Slice requester (unit Slicedialog).
class TForm5 : public Requester {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);
  QLabel* Label1 = nullptr;   // "Fixed row:" or "Fixed column:"
  QLineEdit* Edit1 = nullptr;  // the row or column
  QLineEdit* Edit2 = nullptr;  // "Print to file:"
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
};

// PSF and artificial-star requester (unit Psfdialog).
class TForm6 : public Requester {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);
  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // "X position:"
  QLineEdit* Edit2 = nullptr;  // "Y position:"
  QLineEdit* Edit3 = nullptr;  // "Radius:"
  QLineEdit* Edit4 = nullptr;  // "Print to file:"
  QGroupBox* GroupBox2 = nullptr;  // "Add artifitial stars"
  QLineEdit* Edit5 = nullptr;  // "Stars:"
  QLineEdit* Edit6 = nullptr;  // "FWHM:"
  QLineEdit* Edit7 = nullptr;  // "Maximum:"
  QLineEdit* Edit8 = nullptr;  // "Box size:" width
  QLineEdit* Edit9 = nullptr;  // box height
  QLineEdit* Edit10 = nullptr;  // "Centroid: X="
  QLineEdit* Edit11 = nullptr;  // "Y="
  QPushButton* Button1 = nullptr;  // "Proceed"
  QPushButton* Button2 = nullptr;  // "Cancel"
};

}  // namespace vantreel
