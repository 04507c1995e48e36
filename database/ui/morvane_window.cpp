/*
 * Builds and runs the main window of the photometry database program: menus, the Data Grid page
 * with its light curve, the Field Map, Variability Diagram and Period pages, six status panels and
 * the modal dialogs. Each command slot calls a core function on the window's db_ and settings_.
 * WindowSink passes the core's messages, status texts and progress to the widgets. After a change,
 * RedrawAll reruns the star analysis before the grid and charts, because the field map draws from
 * stats_. Adding observations and the AoV search run through RunInBackground on copies while busy_
 * is set, and their results are copied back afterwards; cancelRequested_ is shared by the progress
 * box's Cancel, closeEvent and the sink.
 */
#include "database/ui/morvane_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "common/ui/wait_cursor.h"
#include "database/core/add_observations.h"
#include "database/core/aov_search.h"
#include "database/ui/background_run.h"
#include "database/core/dbe_file.h"
#include "database/core/editing.h"
#include "database/core/exports.h"
#include "database/ui/field_chart.h"
#include "database/core/field_charts.h"
#include "database/ui/grid_table_model.h"
#include "database/ui/grid_view.h"
#include "database/ui/light_curve_image.h"
#include "database/ui/morvane_dialogs.h"
#include "database/ui/morvane_about_box.h"
#include "database/ui/options_dialog.h"
#include "database/ui/progress_box.h"
#include "database/ui/remove_sporadic_dialog.h"
#include "database/ui/aov_options_dialog.h"
#include "database/ui/number_edit.h"
#include "database/ui/period_page.h"

namespace morvane {

namespace {

using tellwyn::WaitCursor;  // the hourglass for the length of a step

// Turns core strings into widget text; QString::fromStdString reads the bytes as UTF-8.
QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// Centres the whole frame, title bar included, on the free area of the primary screen, which
// excludes task bars; with no primary screen the widget stays where it is.
void CentreOnScreen(QWidget* widget) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = widget->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget->move(frame.topLeft());
  }
}

// Options a search can run with: positive periods and accuracy, at least
// one harmonic.
bool AovOptionsUsable(const AovOptions& options) {
  // Checks only these four lower bounds. For example, periods 0.1 and 10, accuracy 0.001 and 1
  // harmonic pass, while 0 harmonics or an accuracy of 0 fail.
  return options.minPeriod > 0 && options.maxPeriod > 0 && options.accuracy > 0 && options.harmonics >= 1;
}

// What an AoV search on a copy of the database hands back.
struct AovOutcome {
  // TakeAovFlags uses cancelled and ran to choose between finishedBeforeStop and flags.
  AovRunResult result;
  std::vector<int32_t> flags;  // every star's flag after the search
};

// The search worked on a copy. A complete run's flags come back into the
// shown database; after Cancel, the flags of the stars searched before
// it, the others unchanged. Nothing is saved.
void TakeAovFlags(const AovOutcome& outcome, PhotometryDatabase& db) {
  // After Cancel, only the stars listed as finished are set, one at a time. An index outside the
  // shown database is skipped. For example, if stars 0 to 2 finished and only star 1 was found
  // variable, those three get 0, 1, 0 and star 3 onward keep their flags.
  if (outcome.result.cancelled) {
    for (const AovStarResult& r : outcome.result.finishedBeforeStop)
      if (r.star >= 0 && r.star < db.StarCount()) db.stars[r.star].variable = r.variable ? 1 : 0;
  } else if (outcome.result.ran) {
    // A complete run copies the flags by position. Positions match because the search worked on a
    // copy of db_ in the same star order, and stopping at the shorter list keeps k inside both. If
    // the run neither ran nor was cancelled, nothing changes.
    for (size_t k = 0; k < outcome.flags.size() && k < db.stars.size(); ++k) db.stars[k].variable = outcome.flags[k];
  }
}

}  // namespace

// What the core tells the user, shown with the window's widgets.
class MorvaneWindow::WindowSink : public DatabaseSink {
 public:
  // Keeps a reference to the window, which owns the sink through sink_, so the sink never outlives
  // the window it writes to.
  explicit WindowSink(MorvaneWindow& window) : window_(window) {}
  // Messages go through dialogs_, like the window's own messages, instead of opening message boxes
  // here.
  void ShowMessage(const std::string& caption, const std::string& text) override {
    window_.dialogs_->ShowMessage(&window_, ToQt(caption), ToQt(text));
  }
  // Panels are numbered 1 to 6; SetPanel ignores any other number the core passes.
  void SetStatusText(int panel, const std::string& text) override { window_.SetPanel(panel, ToQt(text)); }
  // adjustSize runs before the centring so that the frame fits the current text; raise puts the
  // box above the main window.
  void ShowProgressBox(bool visible) override {
    if (visible) {
      window_.progressBox_->adjustSize();
      CentreOnScreen(window_.progressBox_);
      window_.progressBox_->show();
      window_.progressBox_->raise();
    } else {
      window_.progressBox_->hide();
    }
  }
  void SetProgress(int percent) override { window_.progressBox_->SetProgress(percent); }
  void SetProgressText(const std::string& text) override { window_.progressBox_->SetText(ToQt(text)); }
  // Sets the icon text, not the caption; LoadAndShowDatabase and CloseDatabase set the window
  // title themselves.
  void SetApplicationTitle(const std::string& title) override {
    window_.applicationTitle_ = ToQt(title);
    window_.setWindowIconText(window_.applicationTitle_);
  }
  // The core polls this. It reads the flag set by the progress box's Cancel or by closeEvent, and
  // only onAovTriggered clears it.
  bool CancelRequested() override { return window_.cancelRequested_; }

 private:
  MorvaneWindow& window_;
};

// The menus and pages must exist before ResetViews, which disables actions, clears the light-curve
// image and switches pages. The client area is fixed, so the menu bar's height is added to 537.
MorvaneWindow::MorvaneWindow(MorvaneDialogs* dialogs, const MorvaneFolders& folders, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), folders_(folders), sink_(std::make_unique<WindowSink>(*this)) {
  setObjectName("MainForm");
  setWindowTitle("Morvane");
  BuildMenus();
  BuildPages();
  BuildStatusBar();
  // The client area (pages and status bar) is 792 x 537 pixels; fixed size.
  setFixedSize(792, 537 + menuBar()->sizeHint().height());

  optionsDialog_ = new OptionsDialog(this);
  aboutBox_ = new MorvaneAboutBox(this);
  removeSporadicDialog_ = new RemoveSporadicDialog(this);
  progressBox_ = new ProgressBox(this);
  aovOptionsDialog_ = new AovOptionsDialog(this);
  // Cancel only sets the flag; a running search sees it through the sink or through the pointer
  // passed to RunInBackground.
  connect(progressBox_, &ProgressBox::cancelRequested, this, [this] { cancelRequested_ = true; });

  // Starts with every page and database command disabled until a load succeeds.
  ResetViews();
  // Starts from default settings; the Options edits take the threshold and offset from settings_
  // only when a database is loaded.
  settings_ = DatabaseSettings();
  CreateFolders(folders_);  // a folder that cannot be made shows up as failing writes later
  // Reads the registry from the DBE folder after CreateFolders has tried to make it.
  RefreshRegistry();
}

// Defined here, where WindowSink is a complete type, so the unique_ptr in sink_ can destroy it.
MorvaneWindow::~MorvaneWindow() = default;

// ---------------------------------------------------------------- building

QAction* MorvaneWindow::AddMenuItem(QMenu* menu, const char* name, const QString& caption,
                                    void (MorvaneWindow::*slot)(), Qt::Key key) {
  // QKeySequence of a bare key makes the plain letter, with no Ctrl, the shortcut. Qt::Key_unknown
  // means no shortcut, and a null slot leaves the action unconnected.
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (key != Qt::Key_unknown) a->setShortcut(QKeySequence(key));
  if (slot) connect(a, &QAction::triggered, this, slot);
  return a;
}

void MorvaneWindow::BuildMenus() {
  BuildFileMenu();
  BuildDataMenu();
  // About is an action placed directly on the menu bar, not a menu.
  aboutAction_ = menuBar()->addAction("About...");
  aboutAction_->setObjectName("About1");
  connect(aboutAction_, &QAction::triggered, this, &MorvaneWindow::onAboutTriggered);
  BuildPopupMenus();
}

void MorvaneWindow::BuildFileMenu() {
  fileMenu_ = menuBar()->addMenu("&File");
  fileMenu_->setObjectName("File1");
  loadDatabaseAction_ =
      AddMenuItem(fileMenu_, "Opendatabase1", "Load database", &MorvaneWindow::onLoadDatabaseTriggered, Qt::Key_L);
  saveDatabaseAction_ =
      AddMenuItem(fileMenu_, "Savedatabase1", "Save", &MorvaneWindow::onSaveDatabaseTriggered, Qt::Key_S);
  fileMenu_->addSeparator();
  exportStarListAction_ = AddMenuItem(fileMenu_, "PrintDVSM1", "Export List of stars",
                                      &MorvaneWindow::onExportStarListTriggered, Qt::Key_E);
  refreshRegistryAction_ =
      AddMenuItem(fileMenu_, "DataGrid1", "Refresh Registry..", &MorvaneWindow::onRefreshRegistryTriggered);
  fileMenu_->addSeparator();
  exitAction_ = AddMenuItem(fileMenu_, "Exit1", "Exit", &MorvaneWindow::onExitTriggered);
}

void MorvaneWindow::BuildDataMenu() {
  dataMenu_ = menuBar()->addMenu("&Data");
  dataMenu_->setObjectName("Data1");
  addObservationsAction_ =
      AddMenuItem(dataMenu_, "Add1", "Add observations", &MorvaneWindow::onAddObservationsTriggered, Qt::Key_A);
  dataMenu_->addSeparator();
  removeSporadicAction_ = AddMenuItem(dataMenu_, "Removesporadicobjects1", "Remove sporadic...",
                                      &MorvaneWindow::onRemoveSporadicTriggered, Qt::Key_R);
  redrawAction_ = AddMenuItem(dataMenu_, "Redrawgrid1", "Redraw", &MorvaneWindow::onRedrawTriggered, Qt::Key_D);
  aovAction_ = AddMenuItem(dataMenu_, "AoF1", "AoV (ANOVA)", &MorvaneWindow::onAovTriggered, Qt::Key_V);
  dataMenu_->addSeparator();
  optionsAction_ = AddMenuItem(dataMenu_, "Options1", "Options...", &MorvaneWindow::onOptionsTriggered, Qt::Key_O);
  dataMenu_->addSeparator();
  // The Special exports are not in EnableDatabaseCommands, so they stay enabled with no database
  // loaded.
  specialMenu_ = dataMenu_->addMenu("Special");
  specialMenu_->setObjectName("Special1");
  exportAsPhtAction_ =
      AddMenuItem(specialMenu_, "Exportaspht1", "Export as pht", &MorvaneWindow::onExportAsPhtTriggered);
  exportMulticolorAction_ =
      AddMenuItem(specialMenu_, "exportmulticolor1", "export multicolor", &MorvaneWindow::onExportMulticolorTriggered);
}

// The context menus of the grid and of the light curve.
void MorvaneWindow::BuildPopupMenus() {
  gridPopupMenu_ = new QMenu(this);
  gridPopupMenu_->setObjectName("PopupMenu1");
  saveLightCurveAction_ =
      AddMenuItem(gridPopupMenu_, "PrintLCtofile1", "Save light curve", &MorvaneWindow::onSaveLightCurveTriggered);
  gridPopupMenu_->addSeparator();
  // Created without a slot and disabled, so it is shown but cannot be triggered.
  removeCellAction_ = AddMenuItem(gridPopupMenu_, "Removecell1", "Remove cell", nullptr);
  removeCellAction_->setEnabled(false);
  removeStarAction_ =
      AddMenuItem(gridPopupMenu_, "Removestarfomdatabase1", "Remove star", &MorvaneWindow::onRemoveStarTriggered);

  lightCurvePopupMenu_ = new QMenu(this);
  lightCurvePopupMenu_->setObjectName("ImagePopMenu");
  removeAboveAction_ =
      AddMenuItem(lightCurvePopupMenu_, "Removeupperpoints1", "Remove above", &MorvaneWindow::onRemoveAboveTriggered);
  removeBelowAction_ =
      AddMenuItem(lightCurvePopupMenu_, "Removelowerpoints1", "Remove below", &MorvaneWindow::onRemoveBelowTriggered);
}

void MorvaneWindow::BuildPages() {
  pages_ = new QTabWidget;
  pages_->setObjectName("PageControl");
  BuildDataGridPage();
  BuildChartPages();
  periodPage_ = new PeriodPage(dialogs_);
  periodPage_->setObjectName("TabSheet4");
  pages_->addTab(periodPage_, "Period");
  // The period page is filled only when it becomes current, and on selection or redraw while it is
  // current; otherwise it is cleared.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    if (pages_->widget(index) == periodPage_) UpdatePeriodPage();
  });
  setCentralWidget(pages_);
}

// "Data Grid": the grid above the light curve.
void MorvaneWindow::BuildDataGridPage() {
  dataGridPage_ = new QWidget;
  dataGridPage_->setObjectName("TabSheet1");
  BuildGrid();
  BuildLightCurveBox();
  auto* page1 = new QVBoxLayout(dataGridPage_);
  page1->setContentsMargins(0, 0, 0, 0);
  page1->setSpacing(0);
  // Stretch 1 gives the grid all the spare height; the light-curve box below has a fixed height of
  // 112 pixels.
  page1->addWidget(grid_, 1);
  page1->addWidget(lightCurveBox_);
  pages_->addTab(dataGridPage_, "Data Grid");
}

// The grid with its fixed star-name column; a cell selected shows its star.
void MorvaneWindow::BuildGrid() {
  // The model has the window as parent and lives across databases; SetGrid swaps the data it
  // shows.
  gridModel_ = new GridTableModel(this);
  auto* grid = new GridView;
  grid_ = grid;
  grid_->setObjectName("Grid");
  QFont gridFont("Arial");
  gridFont.setPixelSize(11);
  // The main view and its fixed first column look alike.
  for (QTableView* view : {static_cast<QTableView*>(grid), grid->FrozenColumn()}) {
    view->setFont(gridFont);
    view->horizontalHeader()->setFont(gridFont);
    view->horizontalHeader()->setDefaultSectionSize(75);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->setDefaultSectionSize(17);
    view->verticalHeader()->setMinimumSectionSize(10);
    view->verticalHeader()->setVisible(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Each view maps the click from its own viewport, so the grid menu opens at the pointer in
    // either view.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { gridPopupMenu_->popup(view->viewport()->mapToGlobal(pos)); });
  }
  // Only the main view's headers can be resized by dragging.
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid_->setModel(gridModel_);
  // Connected after setModel, because setModel replaces the selection model; a connection made
  // earlier would be lost.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // Model rows start at 0 but grid rows start at 1. For example, model row 0 becomes row
            // 1, the numbering that gridRow and RefreshRow use.
            if (current.isValid()) onGridCellSelected(current.column(), current.row() + 1);
          });
}

// The light curve of the selected star in a frame titled with its caption.
void MorvaneWindow::BuildLightCurveBox() {
  lightCurveBox_ = new QGroupBox;
  lightCurveBox_->setObjectName("GroupBox1");
  lightCurveBox_->setFixedHeight(112);
  auto* panel = new QFrame;
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  lightCurveImage_ = new LightCurveImage;
  lightCurveImage_->setObjectName("Image1");
  lightCurveImage_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lightCurveImage_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { lightCurvePopupMenu_->popup(lightCurveImage_->mapToGlobal(pos)); });
  // The mouse position feeds the panel 5 read-out and stores the y that Remove above/below use as
  // their limit.
  connect(lightCurveImage_, &LightCurveImage::mouseMoved, this, &MorvaneWindow::onLightCurveMouseMoved);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  panelLayout->addWidget(lightCurveImage_);
  auto* groupLayout = new QVBoxLayout(lightCurveBox_);
  groupLayout->setContentsMargins(4, 2, 4, 4);
  groupLayout->addWidget(panel);
}

// "Field Map" and "Variability Diagram": a chart each in a raised frame.
void MorvaneWindow::BuildChartPages() {
  fieldMapPage_ = new QWidget;
  fieldMapPage_->setObjectName("TabSheet2");
  fieldMap_ = new FieldChart("RA [h]", "Dec [deg]", 2, -1);
  fieldMap_->setObjectName("RChart1");
  connect(fieldMap_, &FieldChart::mouseMoveInChart, this, &MorvaneWindow::onFieldMapMouseMoved);
  variabilityPage_ = new QWidget;
  variabilityPage_->setObjectName("TabSheet3");
  variabilityDiagram_ = new FieldChart("Mean Mag [mag]", "Sigma Mag [mag]", 2, 2);
  variabilityDiagram_->setObjectName("RChart2");
  connect(variabilityDiagram_, &FieldChart::mouseMoveInChart, this,
          &MorvaneWindow::onVariabilityDiagramMouseMoved);
  // Both chart pages get the same raised frame with a 3-pixel margin.
  for (auto [page, chart] :
       {std::pair{fieldMapPage_, fieldMap_}, std::pair{variabilityPage_, variabilityDiagram_}}) {
    auto* raised = new QFrame;
    raised->setFrameShape(QFrame::Panel);
    raised->setFrameShadow(QFrame::Raised);
    auto* inner = new QVBoxLayout(raised);
    inner->setContentsMargins(3, 3, 3, 3);
    inner->addWidget(chart);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(raised);
  }
  // Before any database is loaded, the charts show empty pictures.
  fieldMap_->ShowPicture(EmptyFieldMap());
  variabilityDiagram_->ShowPicture(EmptyVariabilityDiagram());
  pages_->addTab(fieldMapPage_, "Field Map");
  pages_->addTab(variabilityPage_, "Variability Diagram");
}

void MorvaneWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(false);
  // Panel 5 is the wide mouse read-out; the first four are 100 pixels each.
  const int widths[6] = {100, 100, 100, 100, 280, 50};
  for (int i = 0; i < 6; ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setObjectName(QString("Panel%1").arg(i + 1));
    panels_[i]->setFrameShape(QFrame::Panel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    if (i < 5) {
      panels_[i]->setFixedWidth(widths[i]);
      bar->addWidget(panels_[i]);
    } else {
      // The cell count needs more than 50 pixels for big databases: the last
      // panel takes the rest of the bar.
      panels_[i]->setMinimumWidth(widths[i]);
      bar->addWidget(panels_[i], 1);
    }
  }
}

void MorvaneWindow::SetPanel(int panel, const QString& text) {
  // Panels are counted from 1; a number outside 1 to 6 is ignored.
  if (panel >= 1 && panel <= 6) panels_[panel - 1]->setText(text);
}

QString MorvaneWindow::PanelText(int panel) const {
  // A number outside 1 to 6 gives an empty string.
  return panel >= 1 && panel <= 6 ? panels_[panel - 1]->text() : QString();
}

// ---------------------------------------------------------------- views

void MorvaneWindow::EnableDatabaseCommands(bool enabled) {
  // Only these five actions follow the database state; Load, Add, Options, Special and the popup
  // items stay enabled.
  for (QAction* a : {exportStarListAction_, aovAction_, saveDatabaseAction_, removeSporadicAction_, redrawAction_})
    a->setEnabled(enabled);
}

// Clears panels 1 to 5 and leaves panel 6. The database data itself is not touched; CloseDatabase
// does that.
void MorvaneWindow::ResetViews() {
  EnableDatabaseCommands(false);
  for (int panel = 1; panel <= 5; ++panel) SetPanel(panel, {});
  databaseShown_ = false;
  lightCurveImage_->Clear();
  pages_->setCurrentIndex(0);
  for (int page = 0; page < pages_->count(); ++page) pages_->widget(page)->setEnabled(false);
}

void MorvaneWindow::EnableDatabaseViews() {
  EnableDatabaseCommands(true);
  grid_->setVisible(true);
  databaseShown_ = true;
  for (int page = 0; page < pages_->count(); ++page) pages_->widget(page)->setEnabled(true);
}

void MorvaneWindow::AnalyseStars() {
  WaitCursor wait;
  // Must run before DrawFieldMap, which draws from stats_.
  stats_ = morvane::AnalyseStars(db_, settings_.minDataPoints, *sink_);
}

void MorvaneWindow::DrawGrid() {
  WaitCursor wait;
  grid_->setVisible(true);
  // Builds a new grid from the current db_ and settings_ on every redraw. The stored period rows
  // are then matched to stars with the same point threshold.
  gridModel_->SetGrid(std::make_unique<DatabaseGridModel>(db_, settings_, *sink_));
  // starPeriods_ is indexed by star; UpdatePeriodPage reads it.
  starPeriods_ = MatchPeriodResults(db_, settings_.minDataPoints, periodRows_);
  gridModel_->SetPeriods(starPeriods_);
  // Column 0 is reset to 128 pixels after every rebuild, undoing any resizing by the user.
  grid_->horizontalHeader()->resizeSection(0, 128);
}

// Refreshes only the selected grid row, which is counted from 1.
void MorvaneWindow::RedrawGridRow() { gridModel_->RefreshRow(selectedRow_); }

void MorvaneWindow::DrawFieldMap() {
  WaitCursor wait;
  fieldMap_->ShowPicture(BuildFieldMap(db_, settings_.minDataPoints, stats_));
}

void MorvaneWindow::DrawVariabilityDiagram() {
  WaitCursor wait;
  variabilityDiagram_->ShowPicture(BuildVariabilityDiagram(db_, settings_.minDataPoints, settings_.magnitudeOffset));
}

void MorvaneWindow::RedrawAll() {
  AnalyseStars();
  DrawGrid();
  DrawFieldMap();
  DrawVariabilityDiagram();
  // The period page shows the database as it is now, or nothing.
  if (pages_->currentWidget() == periodPage_) UpdatePeriodPage();
  else periodPage_->Clear();
}

// Clearing first means that a bad field name or a missing or unreadable results file leaves no
// rows from the previous database. Rows are kept only on kOk.
void MorvaneWindow::ReloadPeriodResults() {
  periodRows_.clear();
  // The field name becomes part of a path, so it must pass IsSafeFieldName first.
  if (!IsSafeFieldName(db_.fieldName)) return;
  const auto path = AovResultsPath(AovFieldFolder(folders_.variablesFolder, db_.fieldName));
  std::vector<AovResultRow> rows;
  if (ReadAovResults(path, rows) == AovResultsStatus::kOk) periodRows_ = std::move(rows);
}

// The star comes from the current light curve; after ForgetSelectedStar it is -1 and the page is
// cleared.
void MorvaneWindow::UpdatePeriodPage() {
  const int32_t star = lightCurve_ ? lightCurve_->star : -1;
  if (!databaseShown_ || star < 0 || star >= db_.StarCount()) {
    periodPage_->Clear();
    return;
  }
  WaitCursor wait;
  // A star beyond the matched list gets a default StarPeriod.
  const StarPeriod result = static_cast<size_t>(star) < starPeriods_.size() ? starPeriods_[star] : StarPeriod();
  // With a null error pointer, unconvertible texts fall back to defaults silently, and so do
  // values AovOptionsUsable rejects.
  AovOptions options = aovOptionsDialog_->ReadOptions(nullptr).value_or(AovOptions());
  if (!AovOptionsUsable(options)) options = AovOptions();
  periodPage_->ShowStar(db_, settings_, star, result, options);
}

void MorvaneWindow::RefreshRegistry() { registry_ = morvane::RefreshRegistry(folders_.dbeFolder); }

// The selection is stored before the curve is built, so the popup commands act on the clicked row
// even when no curve comes back.
void MorvaneWindow::onGridCellSelected(int column, int row) {
  selectedColumn_ = column;
  selectedRow_ = row;
  lightCurveImage_->Clear();
  std::optional<LightCurve> curve = BuildLightCurve(db_, row, lightCurveImage_->width(), lightCurveImage_->height());
  if (!curve) return;  // the picture stays white; caption and selected star stay
  lightCurveBox_->setTitle(ToQt(curve->caption));
  lightCurveImage_->DrawPoints(*curve);
  lightCurve_ = std::move(curve);
  // Only a current period page is updated; otherwise it waits for currentChanged.
  if (pages_->currentWidget() == periodPage_) UpdatePeriodPage();
}

void MorvaneWindow::onLightCurveMouseMoved(int x, int y) {
  // The y is stored even before the first curve exists, so RemovePoints always has the last
  // position.
  lastMouseY_ = y;
  if (!lightCurve_) return;  // nothing to read before the first light curve
  // Panel 5 is shared with the two charts' read-outs; the magnitude offset shifts the value shown.
  SetPanel(5, ToQt(LightCurveReadout(lightCurve_->scale, x, y, settings_.magnitudeOffset)));
}

void MorvaneWindow::onFieldMapMouseMoved(double x, double y) { SetPanel(5, ToQt(FieldMapReadout(x, y))); }

void MorvaneWindow::onVariabilityDiagramMouseMoved(double x, double y) { SetPanel(5, ToQt(VariabilityReadout(x, y))); }

// ---------------------------------------------------------------- File menu

bool MorvaneWindow::LoadAndShowDatabase(const QString& path) {
  // On failure the path, title, views and selection are left as they were.
  if (!LoadDatabase(path.toStdString(), db_, settings_, *sink_)) return false;
  databasePath_ = path;
  // Dropped before RedrawAll so that the period page does not show a star index from the previous
  // database.
  lightCurve_.reset();
  // Period rows must be loaded before RedrawAll, whose DrawGrid matches them to stars. The views
  // are enabled next, and then cell (1, 1) is selected directly so that the first star's light
  // curve appears.
  optionsDialog_->ShowLoadedValues(settings_.minDataPoints, settings_.magnitudeOffset);
  ReloadPeriodResults();
  RedrawAll();
  setWindowTitle("Morvane - " + ToQt(db_.fieldName) + " - " + path);
  EnableDatabaseViews();
  onGridCellSelected(1, 1);
  return true;
}

void MorvaneWindow::onLoadDatabaseTriggered() {
  // The dialog starts in the DBE folder; an empty path means the user cancelled.
  const QString path = dialogs_->GetOpenFileName(this, "Load database", ToQt(folders_.dbeFolder.string()),
                                                 "DBE files (*.dbe *.DBE);;All files (*)");
  if (path.isEmpty()) return;
  LoadAndShowDatabase(path);
}

void MorvaneWindow::onSaveDatabaseTriggered() {
  // Saves to the path of the last successful load.
  if (!databaseShown_) return;
  SaveDatabase(databasePath_.toStdString(), db_, settings_, *sink_);
}

void MorvaneWindow::onExportStarListTriggered() {
  if (!databaseShown_) return;
  ExportStarList(db_, settings_, folders_.variablesFolder, *sink_);
}

void MorvaneWindow::onRefreshRegistryTriggered() { RefreshRegistry(); }

void MorvaneWindow::onExitTriggered() {
  // Uses the quit hook when one is set; otherwise close() goes through closeEvent.
  if (quitApplication) quitApplication();
  else close();
}

void MorvaneWindow::closeEvent(QCloseEvent* event) {
  // A background run ends first; its Cancel stops an AoV search early.
  if (busy_) {
    // The close is refused and a cancel is requested, so the user must close again after the run
    // ends.
    cancelRequested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

// ---------------------------------------------------------------- Data menu

void MorvaneWindow::CloseDatabase() {
  // Used before adding observations. The grid is dropped before db_ is replaced, and the charts go
  // back to their empty pictures.
  ResetViews();
  setWindowTitle("Morvane");
  gridModel_->SetGrid(nullptr);
  db_ = PhotometryDatabase();
  databasePath_.clear();
  lightCurve_.reset();
  periodRows_.clear();
  starPeriods_.clear();
  periodPage_->Clear();
  lightCurveBox_->setTitle({});
  fieldMap_->ShowPicture(EmptyFieldMap());
  variabilityDiagram_->ShowPicture(EmptyVariabilityDiagram());
}

void MorvaneWindow::onAddObservationsTriggered() {
  // A second run is refused while one is going. The shown database is closed before the files are
  // added, and the window loads nothing afterwards.
  if (busy_) return;
  const QStringList files =
      dialogs_->GetOpenFileNames(this, "Open PHOT file(s)", ".", "PHOT files (*.PHT *.pht);;All files (*)");
  if (files.isEmpty()) return;
  CloseDatabase();
  std::vector<std::filesystem::path> paths;
  for (const QString& f : files) paths.emplace_back(f.toStdString());
  WaitCursor wait;
  // This run gets no Cancel button, and it gets a null cancel pointer below.
  progressBox_->SetCancellable(false);
  progressBox_->SetProgress(0);
  busy_ = true;
  struct AddOutcome {
    FieldRegistry registry;
    DatabaseSettings settings;
  };
  AddOutcome outcome = RunInBackground<AddOutcome>(
      this, *sink_, nullptr,
      [paths, folders = folders_, registry = registry_, settings = settings_](DatabaseSink& sink) mutable {
        AddObservations(paths, folders, registry, settings, sink);
        return AddOutcome{std::move(registry), settings};
      });
  busy_ = false;
  // The updated registry and settings replace the window's copies only after the run has returned.
  registry_ = std::move(outcome.registry);
  settings_ = outcome.settings;
}

void MorvaneWindow::onRemoveSporadicTriggered() {
  if (!databaseShown_ || dialogs_->ExecModal(*removeSporadicDialog_) != QDialog::Accepted) return;
  // The threshold is read as a locale integer. Text that does not convert shows a message naming
  // it, and nothing is removed.
  const auto minCells = ParseLocaleInt(removeSporadicDialog_->MinObservationsText());
  if (!minCells) {
    dialogs_->ShowMessage(this, "Morvane", NotAnIntegerMessage(removeSporadicDialog_->MinObservationsText()));
    return;
  }
  {
    // The inner block ends the hourglass before RedrawAll, whose steps set their own.
    WaitCursor wait;
    RemoveSporadicStars(db_, *minCells, *sink_);
  }
  // Removing stars moves the star indexes, so the selected light curve's index is dropped before
  // the redraw.
  ForgetSelectedStar();
  RedrawAll();
}

void MorvaneWindow::onRedrawTriggered() {
  if (databaseShown_) RedrawAll();
}

// Checks in two steps, conversion and then the four lower bounds. Each failure shows its own
// message and returns empty, so the search does not start.
std::optional<AovOptions> MorvaneWindow::ReadAovOptions() {
  QString error;
  std::optional<AovOptions> options = aovOptionsDialog_->ReadOptions(&error);
  if (!options) {
    dialogs_->ShowMessage(this, "Morvane", error);
    return std::nullopt;
  }
  if (!AovOptionsUsable(*options)) {
    dialogs_->ShowMessage(this, "Morvane",
                          "The periods and the accuracy must be greater than 0 and the harmonics at least 1.");
    return std::nullopt;
  }
  return options;
}

void MorvaneWindow::onAovTriggered() {
  // The options dialog opens only with a database shown and no run going.
  if (!databaseShown_ || busy_ || dialogs_->ExecModal(*aovOptionsDialog_) != QDialog::Accepted) return;
  const std::optional<AovOptions> options = ReadAovOptions();
  if (!options) return;
  // Cleared before each run; a Cancel left from an earlier run or a refused close would otherwise
  // stop this one at once.
  cancelRequested_ = false;
  progressBox_->SetCancellable(true);
  busy_ = true;
  // The hourglass over the main window only: the progress box's Cancel
  // button keeps its arrow.
  setCursor(Qt::WaitCursor);
  // Searches a copy of db_ and collects every star's flag from that copy in star order, for
  // TakeAovFlags.
  const AovOutcome outcome = RunInBackground<AovOutcome>(
      this, *sink_, &cancelRequested_,
      [db = db_, settings = settings_, options = *options, folder = folders_.variablesFolder](
          DatabaseSink& sink) mutable {
        AovOutcome out;
        out.result = RunAoVSearch(db, settings, options, folder, sink);
        for (const DatabaseStar& star : db.stars) out.flags.push_back(star.variable);
        return out;
      });
  // Undone in reverse order after the run: cursor, busy flag, progress box, Cancel button.
  unsetCursor();
  busy_ = false;
  progressBox_->hide();
  progressBox_->SetCancellable(false);
  // Flags come back after both complete and cancelled runs, and the views are redrawn either way.
  TakeAovFlags(outcome, db_);
  if (!outcome.result.cancelled && outcome.result.ran) ReloadPeriodResults();  // the search wrote the results file
  RedrawAll();
}

void MorvaneWindow::onOptionsTriggered() {
  if (dialogs_->ExecModal(*optionsDialog_) != QDialog::Accepted) return;
  QString error;
  // settings_ is replaced as a whole, and only when every edit converts; on an error the old
  // settings stay.
  std::optional<DatabaseSettings> settings = optionsDialog_->ReadSettings(&error);
  if (!settings) {
    dialogs_->ShowMessage(this, "Morvane", error);
    return;
  }
  settings_ = *settings;
  if (databaseShown_) RedrawAll();
}

// Exports db_ as it is now, with the current settings.
void MorvaneWindow::onExportAsPhtTriggered() { ExportPhtRows(db_, settings_, folders_.variablesFolder, *sink_); }

void MorvaneWindow::onExportMulticolorTriggered() {
  // Grid() is null before the first DrawGrid and after CloseDatabase.
  if (const DatabaseGridModel* grid = gridModel_->Grid()) {
    ExportMulticolor(*grid, db_.fieldName, folders_.variablesFolder, *sink_);
  } else {
    // No grid yet: the export of an empty database names the problem.
    PhotometryDatabase empty;
    DatabaseSettings settings = settings_;
    // Built from an empty database and a copy of settings_; the shown database is not used.
    DatabaseGridModel emptyGrid(empty, settings, *sink_);
    ExportMulticolor(emptyGrid, db_.fieldName, folders_.variablesFolder, *sink_);
  }
}

void MorvaneWindow::onAboutTriggered() { dialogs_->ExecModal(*aboutBox_); }

// ---------------------------------------------------------------- popup menus

void MorvaneWindow::onSaveLightCurveTriggered() {
  // Uses the grid row last selected, counted from 1.
  ExportLightCurveOfRow(db_, selectedRow_, settings_, folders_.variablesFolder, *sink_);
}

void MorvaneWindow::onRemoveStarTriggered() {
  // Acts on the first star whose gridRow equals the selected row. Answering No changes nothing,
  // and a row with no star does nothing.
  for (int32_t k = 0; k < db_.StarCount(); ++k) {
    if (db_.stars[k].gridRow != selectedRow_) continue;
    if (!dialogs_->AskYesNo(this, kMessageCaption, "Do you really want to remove the star from the database?")) return;
    DeleteStar(db_, k);
    ForgetSelectedStar();
    RedrawAll();
    // Returns after one deletion, because DeleteStar has shifted the indexes the loop would go on
    // reading.
    return;
  }
}

void MorvaneWindow::ForgetSelectedStar() {
  // The star indexes moved: the light curve's scale stays for the read-out,
  // but no point removal may act on the index it had.
  if (lightCurve_) lightCurve_->star = -1;
}

void MorvaneWindow::RemovePoints(bool above) {
  // Needs a light curve whose star index is still valid; after ForgetSelectedStar nothing is
  // removed.
  if (!lightCurve_ || lightCurve_->star < 0 || lightCurve_->star >= db_.StarCount()) return;
  // The limit is the magnitude at the last mouse y over the light curve, so it is the point where
  // the pointer last was before the popup opened.
  const float limit = LightCurveMagnitudeAt(lightCurve_->scale, lastMouseY_);
  RemoveStarPoints(db_, lightCurve_->star, limit, above ? PointSide::Above : PointSide::Below, *sink_);
  // Redraws only what the removal changes: the analysis, the selected grid row and both charts.
  // Period results are not reloaded. Reselecting the cell rebuilds the light curve and updates a
  // current period page.
  AnalyseStars();
  RedrawGridRow();
  DrawFieldMap();
  DrawVariabilityDiagram();
  onGridCellSelected(selectedColumn_, selectedRow_);
}

void MorvaneWindow::onRemoveAboveTriggered() { RemovePoints(true); }

void MorvaneWindow::onRemoveBelowTriggered() { RemovePoints(false); }

}  // namespace morvane
