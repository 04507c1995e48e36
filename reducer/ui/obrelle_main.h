// TObrelleForm: Kestrune's main window. Pages "Settings", "Results Log" and
// "APC Edit"; below them the run buttons and the progress bar. The window
// owns the settings records, the APC registry and the log; "&Reduce" runs
// the frames on a TProc worker.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "reducer_settings.h"
#include "reduction_run.h"
#include "run_folders.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class ObrelleDialogs;
class TAboutBox;
class TFindDialog;
class TProc;

class TObrelleForm : public QWidget {
  Q_OBJECT
 public:
  // `dialogs` answers every dialog and message box (the real Qt dialogs when
  // null; the window does not own it). `baseFolder` "" means the working
  // folder.
  explicit TObrelleForm(ObrelleDialogs* dialogs = nullptr, const std::string& baseFolder = std::string(),
                        QWidget* parent = nullptr);
  ~TObrelleForm() override;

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
  void FormCreate();
  void OpenButtonClick();
  void StartButtonClick();
  void AboutButtonClick();
  void ExitButtonClick();

  // Settings page: edits.
  void Edit9Change();
  void Edit9Exit();
  void phEdit1Change();
  void phEdit1Exit();
  void Edit8Change();
  void phEdit6Change();
  void phEdit6Exit();
  void phEdit2Exit();
  void phEdit3Exit();
  void phEdit4Change();
  void phEdit4Exit();
  void phEdit5Change();
  void phEdit5Exit();
  void phEdit8Change();
  void phEdit7Change();
  void phEdit7Exit();
  void Edit3Change();
  void idEdit3Change();
  void idEdit3Exit();
  void idEdit2Change();
  void idEdit2Exit();
  void idEdit4Change();
  void idEdit4Exit();
  void phEdit11Change();
  void Edit11Change();
  void Edit10Change();
  void Edit12Change();

  // Settings page: flags and calibration frames.
  void CheckBox1Click();
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void CheckBox6Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void flRadioBut1Click();
  void flRadioBut2Click();
  void RadioButton1Click();
  void RadioButton2Click();

  // APC registry and APC editor.
  void LoadApcRegistry();
  void Button2Click();
  void Button1Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void FindDialog1Find();
  // "Import catalogues...": builds CATALOGS/tycho2.cat and gcvs.cat.
  void ImportCataloguesClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void ProcLogLine(const QString& line);
  void ProcProgress(int position);
  void ProcTitle(const QString& title);
  void ProcFinished();

 private:
  QWidget* buildSettingsPage();
  QWidget* buildLogPage();
  QWidget* buildApcEditPage();
  QLineEdit* addEdit(const char* name, const QString& text);
  void setControlTextsFromSettings();
  void applyAutoAperture(bool autoOn);
  void setRunControlsEnabled(bool enabled);
  void interruptAndWait();
  bool readFloat(QLineEdit* edit, float& field);
  bool readDouble(QLineEdit* edit, double& field);
  bool readInt(QLineEdit* edit, int32_t& field);
  void markNumber(QLineEdit* edit, bool ok);
  void calibrationCheckClicked(QCheckBox* box, QLineEdit* edit, QPushButton* browse,
                               kestrune::CalibrationFrame& entry);
  void calibrationBrowse(QLineEdit* edit, kestrune::CalibrationFrame& entry);
  // The exact aperture mode's check box and its gain and read noise edits
  // (obrelle_exact_aperture.cpp).
  void addExactApertureControls(QGridLayout* grid, int firstRow);
  void setExactApertureTexts();
  void onExactApertureClicked();
  void onGainChanged();
  void onReadNoiseChanged();
  bool loadEditorFile(const QString& path);

  ObrelleDialogs* dialogs_;
  std::unique_ptr<ObrelleDialogs> ownDialogs_;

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
  std::unique_ptr<TProc> proc_;
  bool running_ = false;
  kestrune::RunSummary lastSummary_;
  std::atomic<bool> abortFit_{false};

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* TabSheet4 = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QPushButton* OpenButton = nullptr;
  QPushButton* StartButton = nullptr;
  QPushButton* AboutButton = nullptr;
  QPushButton* ExitButton = nullptr;
  QProgressBar* ProgBar = nullptr;

  QLineEdit* Edit9 = nullptr;
  QLineEdit* phEdit1 = nullptr;
  QLineEdit* Edit8 = nullptr;
  QLineEdit* phEdit6 = nullptr;
  QLineEdit* phEdit2 = nullptr;
  QLineEdit* phEdit3 = nullptr;
  QLineEdit* phEdit4 = nullptr;
  QLineEdit* phEdit5 = nullptr;
  QLineEdit* phEdit8 = nullptr;
  QLineEdit* phEdit7 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* idEdit3 = nullptr;
  QLineEdit* idEdit2 = nullptr;
  QLineEdit* idEdit4 = nullptr;
  QLineEdit* phEdit11 = nullptr;
  QLineEdit* Edit11 = nullptr;
  QLineEdit* Edit10 = nullptr;
  QLineEdit* Edit12 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QRadioButton* flRadioBut1 = nullptr;
  QRadioButton* flRadioBut2 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QCheckBox* exactApertureCheckBox_ = nullptr;
  QLineEdit* gainEdit_ = nullptr;
  QLineEdit* readNoiseEdit_ = nullptr;
  QListWidget* ListBox1 = nullptr;
  QPushButton* Button2 = nullptr;

  QLineEdit* Edit7 = nullptr;
  QSpinBox* CSpinEdit1 = nullptr;
  QSpinBox* CSpinEdit2 = nullptr;
  QSpinBox* CSpinEdit3 = nullptr;
  QSpinBox* CSpinEdit4 = nullptr;
  QSpinBox* CSpinEdit5 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QPushButton* Button5 = nullptr;
  QPlainTextEdit* RichEdit2 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  TFindDialog* FindDialog1 = nullptr;
  TAboutBox* AboutBox = nullptr;
};
