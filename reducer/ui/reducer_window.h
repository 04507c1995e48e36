// ReducerWindow: Kestrune's main window. Pages "Settings", "Results Log" and
// "APC Edit"; below them the run buttons and the progress bar. The window
// owns the settings records, the APC registry and the log; "&Reduce" runs
// the frames on a ReductionWorker thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "reducer/reduction/reducer_settings.h"
#include "reducer/run/reduction_run.h"
#include "reducer/run/run_folders.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace kestrune {

class ReducerDialogs;
class ReducerAboutBox;
class ApcFindDialog;
class ReductionWorker;

class ReducerWindow : public QWidget {
  Q_OBJECT
 public:
  // `dialogs` answers every dialog and message box (the real Qt dialogs when
  // null; the window does not own it). `baseFolder` "" means the working
  // folder.
  explicit ReducerWindow(ReducerDialogs* dialogs = nullptr, const std::string& baseFolder = std::string(),
                         QWidget* parent = nullptr);
  ~ReducerWindow() override;

  // The records the controls edit and the run reads.
  const kestrune::PhotometrySettings& photometrySettings() const { return photometry_; }
  const kestrune::IdentificationSettings& identificationSettings() const { return identification_; }
  const kestrune::RunOptions& runOptions() const { return options_; }
  const kestrune::CalibrationFrame& darkFrame() const { return darkFrame_; }
  const kestrune::CalibrationFrame& flatField() const { return flatField_; }
  const std::vector<kestrune::ApcRegistryEntry>& apcRegistry() const { return registry_; }
  const kestrune::ReducerFolders& folders() const { return folders_; }
  const QString& tempFolder() const { return tempFolder_; }
  const QStringList& selectedFrames() const { return frames_; }
  // True from "&Reduce" until the worker has handed back the ready state.
  bool isRunning() const { return running_; }
  // The summary of the last finished run.
  kestrune::RunSummary lastRunSummary() const { return lastSummary_; }
  // Set while Escape is held; the fit in progress polls it.
  const std::atomic<bool>& abortFitFlag() const { return abortFit_; }

  // For tests: the parent folder of the runs' private folders, and a wrapper
  // around the per-frame steps.
  void setTempFolder(const QString& folder) { tempFolder_ = folder; }
  void setFrameSteps(kestrune::FrameSteps steps) { steps_ = std::move(steps); }
  // Frames reduced at once by the next runs (default: the hardware threads).
  void setJobCount(int jobs) { jobs_ = jobs; }

  // The frame file filter of "&Open Image(s)".
  static QString frameFileFilter();

 public slots:
  // Run (frames, worker, interrupt, exit, about).
  void resetTempFolder();
  void onOpenClicked();
  void onReduceClicked();
  void onAboutClicked();
  void onExitClicked();

  // Settings page: flags and calibration frames.
  void onFlipXClicked();
  void onFlipYClicked();
  void onWriteXyDatClicked();
  void onHjdClicked();
  void onFlatFieldClicked();
  void onDarkFrameClicked();
  void onFlatFieldBrowseClicked();
  void onDarkFrameBrowseClicked();
  void onNameByObjectClicked();
  void onNameByImageClicked();
  void onFixedApertureClicked();
  void onAutoApertureClicked();

  // APC registry and APC editor.
  void reloadApcRegistry();
  void onRefreshRegistryClicked();
  void onLoadApcClicked();
  void onSaveApcClicked();
  void onFindClicked();
  void onCreateApcClicked();
  void onFindNext();
  // "Import catalogues...": builds CATALOGS/tycho2.cat and gcvs.cat.
  void onImportCataloguesClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void onWorkerLogLine(const QString& line);
  void onWorkerProgress(int position);
  void onWorkerTitle(const QString& title);
  void onWorkerXyDatSwitchedOff();
  void onWorkerFinished();

 private:
  QWidget* buildSettingsPage();
  QGroupBox* buildImageGroup();
  QGroupBox* buildStarGroup();
  QGroupBox* buildApertureGroup();
  QGroupBox* buildTransformationGroup();
  QGroupBox* buildCalibrationGroup();
  QGroupBox* buildRegistryGroup();
  void connectSettingsControls();
  QWidget* buildLogPage();
  QWidget* buildApcEditPage();
  QGroupBox* buildCreatorGroup();
  QHBoxLayout* buildEditor();
  QLineEdit* addEdit(const char* name, const QString& text);
  void setControlTextsFromSettings();
  void applyAutoAperture(bool autoOn);
  void setRunControlsEnabled(bool enabled);
  void interruptAndWait();
  // One numeric setting edit of the "Settings" page: its object name, the
  // member holding it, the record field it edits, how the field is shown,
  // and the events that read it. A text that does not convert keeps the
  // field and marks the edit.
  struct NumberEdit {
    using Field = std::variant<float*, double*, int32_t*>;
    const char* objectName;
    QLineEdit* ReducerWindow::*edit;
    Field (*field)(ReducerWindow& window);
    int decimals;  // shown with this many decimals; integer fields as they are
    bool readOnChange;
    // The edit read when this one loses the focus (null: none). Leaving the
    // fixed aperture reads the aperture factor, as it always has.
    QLineEdit* ReducerWindow::*readOnLeave;
  };
  static std::span<const NumberEdit> numberEdits();
  void createNumberEdits();
  void connectNumberEdits();
  void showNumberEdits();
  bool readNumberEdit(QLineEdit* edit);
  bool readFloat(QLineEdit* edit, float& field);
  void markNumber(QLineEdit* edit, bool ok);
  void calibrationCheckClicked(QCheckBox* box, QLineEdit* edit, QPushButton* browse,
                               kestrune::CalibrationFrame& entry);
  void calibrationBrowse(QLineEdit* edit, kestrune::CalibrationFrame& entry);
  // The exact aperture mode's check box and its gain and read noise edits
  // (reducer_window_exact_aperture.cpp).
  void addExactApertureControls(QGridLayout* grid, int firstRow);
  void setExactApertureTexts();
  void onExactApertureClicked();
  void onGainChanged();
  void onReadNoiseChanged();
  bool loadEditorFile(const QString& path);

  ReducerDialogs* dialogs_;
  std::unique_ptr<ReducerDialogs> ownDialogs_;

  kestrune::ReducerFolders folders_;
  QString tempFolder_;
  kestrune::PhotometrySettings photometry_;
  kestrune::IdentificationSettings identification_;
  kestrune::RunOptions options_;
  kestrune::CalibrationFrame darkFrame_;
  kestrune::CalibrationFrame flatField_;
  std::vector<kestrune::ApcRegistryEntry> registry_;
  QStringList frames_;
  kestrune::FrameSteps steps_;
  int jobs_ = kestrune::DefaultJobCount();
  std::unique_ptr<ReductionWorker> worker_;
  bool running_ = false;
  kestrune::RunSummary lastSummary_;
  std::atomic<bool> abortFit_{false};

  QTabWidget* pages_ = nullptr;
  QWidget* settingsPage_ = nullptr;
  QWidget* logPage_ = nullptr;
  QWidget* apcEditPage_ = nullptr;
  QPlainTextEdit* logMemo_ = nullptr;
  QPushButton* openButton_ = nullptr;
  QPushButton* reduceButton_ = nullptr;
  QPushButton* aboutButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QProgressBar* progressBar_ = nullptr;

  QLineEdit* fixedApertureEdit_ = nullptr;
  QLineEdit* apertureFactorEdit_ = nullptr;
  QLineEdit* psfFitRadiusEdit_ = nullptr;
  QLineEdit* detectionThresholdEdit_ = nullptr;
  QLineEdit* innerSkyRadiusEdit_ = nullptr;
  QLineEdit* outerSkyRadiusEdit_ = nullptr;
  QLineEdit* minFwhmEdit_ = nullptr;
  QLineEdit* maxFwhmEdit_ = nullptr;
  QLineEdit* expectedFwhmEdit_ = nullptr;
  QLineEdit* saturationLevelEdit_ = nullptr;
  QLineEdit* pixelScaleEdit_ = nullptr;
  QLineEdit* rotationStepEdit_ = nullptr;
  QLineEdit* rotationRangeEdit_ = nullptr;
  QLineEdit* calibrationBoxSizeEdit_ = nullptr;
  QLineEdit* crossIdRadiusEdit_ = nullptr;
  QLineEdit* minCatalogStarsEdit_ = nullptr;
  QLineEdit* minCommonStarsEdit_ = nullptr;
  QLineEdit* maxErrorEdit_ = nullptr;
  QCheckBox* flipXCheckBox_ = nullptr;
  QCheckBox* flipYCheckBox_ = nullptr;
  QCheckBox* writeXyDatCheckBox_ = nullptr;
  QCheckBox* hjdCheckBox_ = nullptr;
  QCheckBox* flatFieldCheckBox_ = nullptr;
  QCheckBox* darkFrameCheckBox_ = nullptr;
  QLineEdit* flatFieldEdit_ = nullptr;
  QLineEdit* darkFrameEdit_ = nullptr;
  QPushButton* flatFieldBrowseButton_ = nullptr;
  QPushButton* darkFrameBrowseButton_ = nullptr;
  QRadioButton* nameByObjectRadio_ = nullptr;
  QRadioButton* nameByImageRadio_ = nullptr;
  QRadioButton* fixedApertureRadio_ = nullptr;
  QRadioButton* autoApertureRadio_ = nullptr;
  QCheckBox* exactApertureCheckBox_ = nullptr;
  QLineEdit* gainEdit_ = nullptr;
  QLineEdit* readNoiseEdit_ = nullptr;
  QListWidget* apcRegistryList_ = nullptr;
  QPushButton* refreshRegistryButton_ = nullptr;

  QLineEdit* fieldNameEdit_ = nullptr;
  QSpinBox* raHoursSpin_ = nullptr;
  QSpinBox* raMinutesSpin_ = nullptr;
  QSpinBox* raTenthsSpin_ = nullptr;
  QSpinBox* decDegreesSpin_ = nullptr;
  QSpinBox* decMinutesSpin_ = nullptr;
  QLineEdit* boxWidthEdit_ = nullptr;
  QLineEdit* boxHeightEdit_ = nullptr;
  QLineEdit* magnitudeLimitEdit_ = nullptr;
  QPushButton* createApcButton_ = nullptr;
  QPlainTextEdit* apcEditor_ = nullptr;
  QPushButton* loadApcButton_ = nullptr;
  QPushButton* saveApcButton_ = nullptr;
  QPushButton* findButton_ = nullptr;
  ApcFindDialog* findDialog_ = nullptr;
  ReducerAboutBox* aboutBox_ = nullptr;
};

}  // namespace kestrune
