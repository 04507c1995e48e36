// The database program's main window: the data grid with the light curve of
// the selected star, the field map, the variability diagram, the menus and
// the status bar, and the commands on the loaded database.
#pragma once

#include <QMainWindow>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "aov_results_file.h"
#include "database_model.h"
#include "database_sink.h"
#include "folders.h"
#include "light_curve.h"
#include "period_view.h"
#include "star_statistics.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QWidget;

namespace morvane {

class FieldChart;
class GridTableModel;
class LightCurveImage;
class MorvaneDialogs;
class PeriodPage;
class TAboutBox;
class TAoVForm;
class TKom;
class TOptionsForm;
class TRemSporForm;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // `folders`: the DBE and VARIABLES folders (created when missing).
  TMainForm(MorvaneDialogs* dialogs, const MorvaneFolders& folders, QWidget* parent = nullptr);
  ~TMainForm() override;

  // What "Exit" calls to end the program (default: close the window).
  std::function<void()> quitApplication;

  // State, for tests and the windows around it.
  const PhotometryDatabase& Database() const { return db_; }
  PhotometryDatabase& Database() { return db_; }
  const DatabaseSettings& Settings() const { return settings_; }
  const StarStatistics& Statistics() const { return stats_; }
  const FieldRegistry& Registry() const { return registry_; }
  const QString& DatabasePath() const { return databasePath_; }
  bool DatabaseShown() const { return databaseShown_; }
  QString PanelText(int panel) const;
  QString ApplicationTitle() const { return applicationTitle_; }
  const std::optional<LightCurve>& CurrentLightCurve() const { return lightCurve_; }
  int SelectedColumn() const { return selectedColumn_; }
  int SelectedRow() const { return selectedRow_; }
  int LastMouseY() const { return lastMouseY_; }
  GridTableModel* GridModel() const { return gridModel_; }

  // The forms created with the window.
  TOptionsForm* OptionsForm = nullptr;
  TAboutBox* AboutBox = nullptr;
  TRemSporForm* RemSporForm = nullptr;
  TKom* Kom = nullptr;
  TAoVForm* AoVForm = nullptr;

  // Controls, named as the form has always named them.
  QTabWidget* PageControl = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr;
  PeriodPage* TabSheet4 = nullptr;  // "Period"
  QTableView* Grid = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  LightCurveImage* Image1 = nullptr;
  FieldChart* RChart1 = nullptr;
  FieldChart* RChart2 = nullptr;
  QMenu *File1 = nullptr, *Data1 = nullptr, *Special1 = nullptr, *PopupMenu1 = nullptr, *ImagePopMenu = nullptr;
  QAction *Opendatabase1, *Savedatabase1, *PrintDVSM1, *DataGrid1, *Exit1;
  QAction *Add1, *Removesporadicobjects1, *Redrawgrid1, *AoF1, *Options1, *Exportaspht1, *exportmulticolor1;
  QAction* About1;
  QAction *PrintLCtofile1, *Removecell1, *Removestarfomdatabase1;
  QAction *Removeupperpoints1, *Removelowerpoints1;

  // The steps the commands are made of.
  void ResetViews();
  void EnableDatabaseViews();
  void AnalyseStars();
  void DrawGrid();
  void RedrawGridRow();
  void DrawFieldMap();
  void DrawVariabilityDiagram();
  void RefreshRegistry();
  // Reads the field's last AoV results (its aov-results.csv), if any.
  void ReloadPeriodResults();
  // Shows the selected star on the "Period" page.
  void UpdatePeriodPage();
  const std::vector<StarPeriod>& StarPeriods() const { return starPeriods_; }
  // Loads `path` and shows it (what "Load database" does after its dialog).
  bool LoadAndShowDatabase(const QString& path);

 public slots:
  void Opendatabase1Click();
  void Savedatabase1Click();
  void PrintDVSM1Click();
  void DataGrid1Click();
  void Exit1Click();
  void Add1Click();
  void Removesporadicobjects1Click();
  void Redrawgrid1Click();
  void AoF1Click();
  void Options1Click();
  void Exportaspht1Click();
  void exportmulticolor1Click();
  void About1Click();
  void PrintLCtofile1Click();
  void Removestarfomdatabase1Click();
  void Removeupperpoints1Click();
  void Removelowerpoints1Click();
  void GridSelectCell(int column, int row);
  void Image1MouseMove(int x, int y);
  void RChart1MouseMoveInChart(double x, double y);
  void RChart2MouseMoveInChart(double x, double y);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class WindowSink;
  void BuildMenus();
  void BuildPages();
  void BuildStatusBar();
  void SetPanel(int panel, const QString& text);
  void RemovePoints(bool above);
  void ForgetSelectedStar();
  void RedrawAll();

  MorvaneDialogs* dialogs_;
  MorvaneFolders folders_;
  std::unique_ptr<WindowSink> sink_;
  PhotometryDatabase db_;
  DatabaseSettings settings_;
  StarStatistics stats_;
  FieldRegistry registry_;
  QString databasePath_;
  bool databaseShown_ = false;
  bool busy_ = false;
  std::atomic<bool> cancelRequested_{false};
  QString applicationTitle_ = "Morvane";
  GridTableModel* gridModel_ = nullptr;
  QLabel* panels_[6] = {};
  std::optional<LightCurve> lightCurve_;
  int selectedColumn_ = 0;
  int selectedRow_ = 0;
  int lastMouseY_ = 0;
  std::vector<AovResultRow> periodRows_;   // the field's last AoV results
  std::vector<StarPeriod> starPeriods_;    // the same per star index
};

}  // namespace morvane
