// The small modal requesters of the image commands: a number, a 5 x 5
// kernel, a slice, and a PSF box or artificial stars. Each is centred on
// the main window when shown and keeps the texts typed into it between uses.
#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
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

 protected:
  // The accepting button (the default one, captioned `acceptCaption`) and
  // "Cancel", named as given and wired to accept and reject, in the
  // requester's right-aligned button row. Called once, where the row goes.
  QHBoxLayout* AcceptCancelRow(const char* acceptName, const QString& acceptCaption,
                               const char* cancelName);

 private:
  QPushButton* acceptButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

// Number requester: one number for the pixel arithmetic.
class NumberRequester : public Requester {
  Q_OBJECT
 public:
  explicit NumberRequester(QWidget* parent = nullptr);
  QString NumberText() const;

 private:
  QLabel* caption_ = nullptr;
  QLineEdit* numberEdit_ = nullptr;
};

// Kernel requester: a 5 x 5 convolution kernel, typed or taken from the
// built-in ones.
class KernelRequester : public Requester {
  Q_OBJECT
 public:
  static constexpr int kCells = 25;
  explicit KernelRequester(QWidget* parent = nullptr);
  QString CellText(int cell) const;  // cell 0 .. 24, top row first
  bool RemoveNegatives() const;      // "Remove negative values"

 public slots:
  // Fills the cells with built-in kernel `index` (0 .. 2); others are ignored.
  void onKernelChosen(int index);

 private:
  QComboBox* kernelChoice_ = nullptr;
  QLineEdit* cellEdits_[kCells] = {};
  QCheckBox* removeNegativesBox_ = nullptr;
};

// Slice requester: the fixed row or column and the file to print to.
class SliceRequester : public Requester {
  Q_OBJECT
 public:
  explicit SliceRequester(QWidget* parent = nullptr);
  void SetAxisCaption(const QString& caption);  // "Fixed row:" or "Fixed column:"
  QString PositionText() const;                 // the row or column
  QString FileText() const;                     // "Print to file:"

 private:
  QLabel* axisCaption_ = nullptr;
  QLineEdit* positionEdit_ = nullptr;
  QLineEdit* fileEdit_ = nullptr;
};

// PSF and artificial-star requester: the PSF box and its file, and the
// artificial stars.
class PsfRequester : public Requester {
  Q_OBJECT
 public:
  enum class Field {
    X,          // "X position:"
    Y,          // "Y position:"
    Radius,     // "Radius:"
    File,       // "Print to file:"
    Stars,      // "Stars:"
    Fwhm,       // "FWHM:"
    Peak,       // "Maximum:"
    BoxWidth,   // "Box size:" width
    BoxHeight,  // box height
    CentreX,    // "Centroid: X="
    CentreY,    // "Y="
  };
  static constexpr int kFields = 11;
  explicit PsfRequester(QWidget* parent = nullptr);
  QString Text(Field field) const;

 private:
  QGroupBox* psfGroup_ = nullptr;
  QGroupBox* starsGroup_ = nullptr;
  QLineEdit* edits_[kFields] = {};  // in the order of Field
};

}  // namespace vantreel
