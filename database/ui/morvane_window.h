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

#include "database/core/aov_results_file.h"
#include "database/core/aov_search.h"
#include "database/core/database_model.h"
#include "database/core/database_sink.h"
#include "database/core/folders.h"
#include "database/core/light_curve.h"
#include "database/core/period_view.h"
#include "database/core/star_statistics.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QWidget;

namespace morvane {

class AovOptionsDialog;
class FieldChart;
class GridTableModel;
class LightCurveImage;
class MorvaneAboutBox;
class MorvaneDialogs;
class OptionsDialog;
class PeriodPage;
class ProgressBox;
class RemoveSporadicDialog;

class MorvaneWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `folders`: the DBE and VARIABLES folders (created when missing).
  MorvaneWindow(MorvaneDialogs* dialogs, const MorvaneFolders& folders, QWidget* parent = nullptr);
  ~MorvaneWindow() override;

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
  const std::vector<StarPeriod>& StarPeriods() const { return starPeriods_; }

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
  // Loads `path` and shows it (what "Load database" does after its dialog).
  bool LoadAndShowDatabase(const QString& path);

 public slots:
  void onLoadDatabaseTriggered();
  void onSaveDatabaseTriggered();
  void onExportStarListTriggered();
  void onRefreshRegistryTriggered();
  void onExitTriggered();
  void onAddObservationsTriggered();
  void onRemoveSporadicTriggered();
  void onRedrawTriggered();
  void onAovTriggered();
  void onOptionsTriggered();
  void onExportAsPhtTriggered();
  void onExportMulticolorTriggered();
  void onAboutTriggered();
  void onSaveLightCurveTriggered();
  void onRemoveStarTriggered();
  void onRemoveAboveTriggered();
  void onRemoveBelowTriggered();
  // `row` is the grid's row (0: the header row), `column` its column.
  void onGridCellSelected(int column, int row);
  void onLightCurveMouseMoved(int x, int y);
  void onFieldMapMouseMoved(double x, double y);
  void onVariabilityDiagramMouseMoved(double x, double y);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class WindowSink;
  // A menu command with its object name, caption, handler and optional
  // plain-key shortcut.
  QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption, void (MorvaneWindow::*slot)(),
                       Qt::Key key = Qt::Key_unknown);
  void BuildMenus();
  void BuildFileMenu();
  void BuildDataMenu();
  void BuildPopupMenus();
  void BuildPages();
  void BuildDataGridPage();
  void BuildGrid();
  void BuildLightCurveBox();
  void BuildChartPages();
  void BuildStatusBar();
  void SetPanel(int panel, const QString& text);
  // The commands that need a loaded database, on or off together.
  void EnableDatabaseCommands(bool enabled);
  // The AoV dialog's options, or none (after a message) when a text does
  // not convert or the values cannot run.
  std::optional<AovOptions> ReadAovOptions();
  // No database stays loaded: the views show nothing until the next load.
  void CloseDatabase();
  void RemovePoints(bool above);
  void ForgetSelectedStar();
  void RedrawAll();

  // The dialogs, created with the window.
  OptionsDialog* optionsDialog_ = nullptr;
  MorvaneAboutBox* aboutBox_ = nullptr;
  RemoveSporadicDialog* removeSporadicDialog_ = nullptr;
  ProgressBox* progressBox_ = nullptr;
  AovOptionsDialog* aovOptionsDialog_ = nullptr;

  // The pages and what they show.
  QTabWidget* pages_ = nullptr;
  QWidget* dataGridPage_ = nullptr;
  QWidget* fieldMapPage_ = nullptr;
  QWidget* variabilityPage_ = nullptr;
  PeriodPage* periodPage_ = nullptr;
  QTableView* grid_ = nullptr;
  QGroupBox* lightCurveBox_ = nullptr;  // its title is the light curve's caption
  LightCurveImage* lightCurveImage_ = nullptr;
  FieldChart* fieldMap_ = nullptr;
  FieldChart* variabilityDiagram_ = nullptr;

  // Menus and their commands; each command runs the slot of its role.
  QMenu* fileMenu_ = nullptr;
  QMenu* dataMenu_ = nullptr;
  QMenu* specialMenu_ = nullptr;
  QMenu* gridPopupMenu_ = nullptr;
  QMenu* lightCurvePopupMenu_ = nullptr;
  QAction* loadDatabaseAction_ = nullptr;
  QAction* saveDatabaseAction_ = nullptr;
  QAction* exportStarListAction_ = nullptr;
  QAction* refreshRegistryAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* addObservationsAction_ = nullptr;
  QAction* removeSporadicAction_ = nullptr;
  QAction* redrawAction_ = nullptr;
  QAction* aovAction_ = nullptr;
  QAction* optionsAction_ = nullptr;
  QAction* exportAsPhtAction_ = nullptr;
  QAction* exportMulticolorAction_ = nullptr;
  QAction* aboutAction_ = nullptr;
  QAction* saveLightCurveAction_ = nullptr;
  QAction* removeCellAction_ = nullptr;
  QAction* removeStarAction_ = nullptr;
  QAction* removeAboveAction_ = nullptr;
  QAction* removeBelowAction_ = nullptr;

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
