/*
 * Builds the main window: the menus, the grid-and-light-curve page, the two chart pages, the
 * period page and a six-panel status bar. Every menu command acts on one shared PhotometryDatabase
 * db_ with its settings_. Loads, option changes and edits end in RedrawAll, which recomputes
 * stats_, rebuilds the grid model, matches period results and redraws both charts. Core functions
 * report through WindowSink. Adding observations and the AoV search run on a worker thread, with
 * copies of the data, through RunInBackground; busy_ blocks a second run and closing meanwhile.
 */
#include "main_form.h"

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

#include "add_observations.h"
#include "aov_search.h"
#include "background_run.h"
#include "dbe_file.h"
#include "editing.h"
#include "exports.h"
#include "field_chart.h"
#include "field_charts.h"
#include "grid_table_model.h"
#include "grid_view.h"
#include "light_curve_image.h"
#include "morvane_dialogs.h"
#include "morvane_forms.h"
#include "number_edit.h"
#include "period_page.h"

namespace morvane {

namespace {

// The hourglass for the length of a step.
class WaitCursor {
 public:
  // Scoped: the override cursor is pushed on construction and popped on destruction, so early
  // returns still restore it. Copying is deleted, so one push never gets two pops.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// Moves the frame's centre onto the centre of the primary screen's available area; without a
// primary screen the widget stays where it is.
void CentreOnScreen(QWidget* widget) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = widget->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    widget->move(frame.topLeft());
  }
}

}  // namespace

// What the core tells the user, shown with the window's widgets.
class TMainForm::WindowSink : public DatabaseSink {
 public:
  // Passes core reports to the form's widgets; status panel numbers are 1-based, as SetPanel
  // expects.
  explicit WindowSink(TMainForm& form) : form_(form) {}
  void ShowMessage(const std::string& caption, const std::string& text) override {
    form_.dialogs_->ShowMessage(&form_, ToQt(caption), ToQt(text));
  }
  void SetStatusText(int panel, const std::string& text) override { form_.SetPanel(panel, ToQt(text)); }
  void ShowProgressBox(bool visible) override {
    if (visible) {
      // The box is fitted to its current text before centring, so it is centred at its real size.
      form_.Kom->adjustSize();
      CentreOnScreen(form_.Kom);
      form_.Kom->show();
      form_.Kom->raise();
    } else {
      form_.Kom->hide();
    }
  }
  void SetProgress(int percent) override { form_.Kom->CGauge1->setValue(percent); }
  void SetProgressText(const std::string& text) override { form_.Kom->StaticText1->setText(ToQt(text)); }
  // Only the stored title and the icon text change; the window title set on load stays.
  void SetApplicationTitle(const std::string& title) override {
    form_.applicationTitle_ = ToQt(title);
    form_.setWindowIconText(form_.applicationTitle_);
  }
  // Read by core work running on the window thread; the worker thread reads the same flag through
  // ForwardingSink's pointer instead.
  bool CancelRequested() override { return form_.cancelRequested_; }

 private:
  TMainForm& form_;
};

TMainForm::TMainForm(MorvaneDialogs* dialogs, const MorvaneFolders& folders, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), folders_(folders), sink_(std::make_unique<WindowSink>(*this)) {
  setObjectName("MainForm");
  setWindowTitle("Morvane");
  BuildMenus();
  BuildPages();
  BuildStatusBar();
  // The client area (pages and status bar) is 792 x 537 pixels; fixed size.
  setFixedSize(792, 537 + menuBar()->sizeHint().height());

  // The dialogs are children of the window and are created once, so their texts stay between uses.
  OptionsForm = new TOptionsForm(this);
  AboutBox = new TAboutBox(this);
  RemSporForm = new TRemSporForm(this);
  Kom = new TKom(this);
  AoVForm = new TAoVForm(this);
  // Kom's Cancel only sets the flag; running work sees it the next time it asks CancelRequested.
  connect(Kom, &TKom::cancelRequested, this, [this] { cancelRequested_ = true; });

  ResetViews();
  // Settings start at their defaults until a database is loaded or the Options dialog changes
  // them.
  settings_ = DatabaseSettings();
  CreateFolders(folders_);  // a folder that cannot be made shows up as failing writes later
  // The registry is read from the dbe folder here, and again from the File menu; after adding
  // observations it is replaced by the run's copy.
  RefreshRegistry();
}

TMainForm::~TMainForm() = default;

// ---------------------------------------------------------------- building

void TMainForm::BuildMenus() {
  // Creates one action with an object name, an optional one-key shortcut and a slot; a null slot
  // leaves the action unconnected.
  auto action = [this](QMenu* menu, const char* name, const QString& text, void (TMainForm::*slot)(),
                       Qt::Key key = Qt::Key_unknown) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    // Shortcuts are single keys without modifiers; for example, L loads a database.
    if (key != Qt::Key_unknown) a->setShortcut(QKeySequence(key));
    if (slot) connect(a, &QAction::triggered, this, slot);
    return a;
  };
  File1 = menuBar()->addMenu("&File");
  File1->setObjectName("File1");
  Opendatabase1 = action(File1, "Opendatabase1", "Load database", &TMainForm::Opendatabase1Click, Qt::Key_L);
  Savedatabase1 = action(File1, "Savedatabase1", "Save", &TMainForm::Savedatabase1Click, Qt::Key_S);
  File1->addSeparator();
  PrintDVSM1 = action(File1, "PrintDVSM1", "Export List of stars", &TMainForm::PrintDVSM1Click, Qt::Key_E);
  DataGrid1 = action(File1, "DataGrid1", "Refresh Registry..", &TMainForm::DataGrid1Click);
  File1->addSeparator();
  Exit1 = action(File1, "Exit1", "Exit", &TMainForm::Exit1Click);

  Data1 = menuBar()->addMenu("&Data");
  Data1->setObjectName("Data1");
  Add1 = action(Data1, "Add1", "Add observations", &TMainForm::Add1Click, Qt::Key_A);
  Data1->addSeparator();
  Removesporadicobjects1 = action(Data1, "Removesporadicobjects1", "Remove sporadic...",
                                  &TMainForm::Removesporadicobjects1Click, Qt::Key_R);
  Redrawgrid1 = action(Data1, "Redrawgrid1", "Redraw", &TMainForm::Redrawgrid1Click, Qt::Key_D);
  AoF1 = action(Data1, "AoF1", "AoV (ANOVA)", &TMainForm::AoF1Click, Qt::Key_V);
  Data1->addSeparator();
  Options1 = action(Data1, "Options1", "Options...", &TMainForm::Options1Click, Qt::Key_O);
  Data1->addSeparator();
  Special1 = Data1->addMenu("Special");
  Special1->setObjectName("Special1");
  Exportaspht1 = action(Special1, "Exportaspht1", "Export as pht", &TMainForm::Exportaspht1Click);
  exportmulticolor1 = action(Special1, "exportmulticolor1", "export multicolor", &TMainForm::exportmulticolor1Click);

  About1 = menuBar()->addAction("About...");
  About1->setObjectName("About1");
  connect(About1, &QAction::triggered, this, &TMainForm::About1Click);

  // The context menu of both grid views, opened at the click by their customContextMenuRequested
  // handlers.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  PrintLCtofile1 = action(PopupMenu1, "PrintLCtofile1", "Save light curve", &TMainForm::PrintLCtofile1Click);
  PopupMenu1->addSeparator();
  Removecell1 = action(PopupMenu1, "Removecell1", "Remove cell", nullptr);
  Removecell1->setEnabled(false);
  Removestarfomdatabase1 = action(PopupMenu1, "Removestarfomdatabase1", "Remove star",
                                  &TMainForm::Removestarfomdatabase1Click);

  // The context menu of the light-curve picture; its removals take the last mouse y over the
  // picture as their magnitude limit.
  ImagePopMenu = new QMenu(this);
  ImagePopMenu->setObjectName("ImagePopMenu");
  Removeupperpoints1 = action(ImagePopMenu, "Removeupperpoints1", "Remove above", &TMainForm::Removeupperpoints1Click);
  Removelowerpoints1 = action(ImagePopMenu, "Removelowerpoints1", "Remove below", &TMainForm::Removelowerpoints1Click);
}

void TMainForm::BuildPages() {
  PageControl = new QTabWidget;
  PageControl->setObjectName("PageControl");

  // "Data Grid": the grid above the light curve.
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  gridModel_ = new GridTableModel(this);
  auto* grid = new GridView;
  Grid = grid;
  Grid->setObjectName("Grid");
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
    // Item views report custom context menu positions in viewport coordinates, so the position is
    // mapped from the viewport to global coordinates.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { PopupMenu1->popup(view->viewport()->mapToGlobal(pos)); });
  }
  Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Must come before the connection below, because the selection model exists only once a model is
  // set.
  Grid->setModel(gridModel_);
  connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // Model row r is grid row r + 1, so GridSelectCell receives 1-based grid rows.
            if (current.isValid()) GridSelectCell(current.column(), current.row() + 1);
          });

  GroupBox1 = new QGroupBox;
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setFixedHeight(112);
  auto* panel = new QFrame;
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  Image1 = new LightCurveImage;
  Image1->setObjectName("Image1");
  Image1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Image1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { ImagePopMenu->popup(Image1->mapToGlobal(pos)); });
  connect(Image1, &LightCurveImage::mouseMoved, this, &TMainForm::Image1MouseMove);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  panelLayout->addWidget(Image1);
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->setContentsMargins(4, 2, 4, 4);
  groupLayout->addWidget(panel);
  auto* page1 = new QVBoxLayout(TabSheet1);
  page1->setContentsMargins(0, 0, 0, 0);
  page1->setSpacing(0);
  page1->addWidget(Grid, 1);
  page1->addWidget(GroupBox1);
  PageControl->addTab(TabSheet1, "Data Grid");

  // "Field Map" and "Variability Diagram".
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  // RA labels get 2 decimals; -1 leaves the declination labels to the ticker.
  RChart1 = new FieldChart("RA [h]", "Dec [deg]", 2, -1);
  RChart1->setObjectName("RChart1");
  connect(RChart1, &FieldChart::mouseMoveInChart, this, &TMainForm::RChart1MouseMoveInChart);
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName("TabSheet3");
  RChart2 = new FieldChart("Mean Mag [mag]", "Sigma Mag [mag]", 2, 2);
  RChart2->setObjectName("RChart2");
  connect(RChart2, &FieldChart::mouseMoveInChart, this, &TMainForm::RChart2MouseMoveInChart);
  for (auto [page, chart] : {std::pair{TabSheet2, RChart1}, std::pair{TabSheet3, RChart2}}) {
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
  // Empty pictures give the charts their axes and ranges before any database is loaded.
  RChart1->ShowPicture(EmptyFieldMap());
  RChart2->ShowPicture(EmptyVariabilityDiagram());
  PageControl->addTab(TabSheet2, "Field Map");
  PageControl->addTab(TabSheet3, "Variability Diagram");
  TabSheet4 = new PeriodPage(dialogs_);
  TabSheet4->setObjectName("TabSheet4");
  PageControl->addTab(TabSheet4, "Period");
  // The period page is rebuilt when it becomes the current tab; RedrawAll and GridSelectCell
  // update it only while it is current.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControl->widget(index) == TabSheet4) UpdatePeriodPage();
  });
  setCentralWidget(PageControl);
}

void TMainForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(false);
  // Pixel widths of panels 1 to 6.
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

void TMainForm::SetPanel(int panel, const QString& text) {
  // Panels are numbered 1 to 6; any other number is ignored.
  if (panel >= 1 && panel <= 6) panels_[panel - 1]->setText(text);
}

QString TMainForm::PanelText(int panel) const {
  return panel >= 1 && panel <= 6 ? panels_[panel - 1]->text() : QString();
}

// ---------------------------------------------------------------- views

void TMainForm::ResetViews() {
  // Commands that need a database are disabled and panels 1 to 5 are cleared; panel 6 keeps its
  // text.
  for (QAction* a : {PrintDVSM1, AoF1, Savedatabase1, Removesporadicobjects1, Redrawgrid1}) a->setEnabled(false);
  for (int panel = 1; panel <= 5; ++panel) SetPanel(panel, {});
  databaseShown_ = false;
  Image1->Clear();
  PageControl->setCurrentIndex(0);
  // Every page, the grid page included, stays disabled until EnableDatabaseViews.
  for (int page = 0; page < PageControl->count(); ++page) PageControl->widget(page)->setEnabled(false);
}

void TMainForm::EnableDatabaseViews() {
  for (QAction* a : {PrintDVSM1, AoF1, Savedatabase1, Removesporadicobjects1, Redrawgrid1}) a->setEnabled(true);
  Grid->setVisible(true);
  databaseShown_ = true;
  for (int page = 0; page < PageControl->count(); ++page) PageControl->widget(page)->setEnabled(true);
}

void TMainForm::AnalyseStars() {
  WaitCursor wait;
  // stats_ feeds DrawFieldMap, so this must run before the field map is drawn.
  stats_ = morvane::AnalyseStars(db_, settings_.minDataPoints, *sink_);
}

void TMainForm::DrawGrid() {
  WaitCursor wait;
  Grid->setVisible(true);
  // A fresh grid model built from db_ and settings_ replaces the old one. Period results are
  // matched to the stars again, because star indexes may have changed.
  gridModel_->SetGrid(std::make_unique<DatabaseGridModel>(db_, settings_, *sink_));
  starPeriods_ = MatchPeriodResults(db_, settings_.minDataPoints, periodRows_);
  gridModel_->SetPeriods(starPeriods_);
  // Column 0 (star names) becomes 128 pixels wide; the resize signal widens the frozen overlay
  // column to match.
  Grid->horizontalHeader()->resizeSection(0, 128);
}

// Refreshes only the selected grid row, for edits that touch one star.
void TMainForm::RedrawGridRow() { gridModel_->RefreshRow(selectedRow_); }

void TMainForm::DrawFieldMap() {
  WaitCursor wait;
  RChart1->ShowPicture(BuildFieldMap(db_, settings_.minDataPoints, stats_));
}

void TMainForm::DrawVariabilityDiagram() {
  WaitCursor wait;
  RChart2->ShowPicture(BuildVariabilityDiagram(db_, settings_.minDataPoints, settings_.magnitudeOffset));
}

void TMainForm::RedrawAll() {
  AnalyseStars();
  // The grid is drawn before the period page is updated, because the page reads starPeriods_,
  // which DrawGrid sets.
  DrawGrid();
  DrawFieldMap();
  DrawVariabilityDiagram();
  // The period page shows the database as it is now, or nothing.
  if (PageControl->currentWidget() == TabSheet4) UpdatePeriodPage();
  else TabSheet4->Clear();
}

void TMainForm::ReloadPeriodResults() {
  periodRows_.clear();
  // If the field name is not accepted for a folder name, nothing is read and no period columns are
  // shown.
  if (!IsSafeFieldName(db_.fieldName)) return;
  const auto path = AovResultsPath(AovFieldFolder(folders_.variablesFolder, db_.fieldName));
  std::vector<AovResultRow> rows;
  // Rows are read into a local list and kept only on success, so a missing or unreadable results
  // file leaves periodRows_ empty rather than partly filled.
  if (ReadAovResults(path, rows) == AovResultsStatus::kOk) periodRows_ = std::move(rows);
}

void TMainForm::UpdatePeriodPage() {
  const int32_t star = lightCurve_ ? lightCurve_->star : -1;
  // Nothing is shown without a loaded database, or when the star index is out of range or was
  // cleared to -1 by ForgetSelectedStar.
  if (!databaseShown_ || star < 0 || star >= db_.StarCount()) {
    TabSheet4->Clear();
    return;
  }
  WaitCursor wait;
  // A star beyond the matched results gets a default StarPeriod.
  const StarPeriod result = static_cast<size_t>(star) < starPeriods_.size() ? starPeriods_[star] : StarPeriod();
  AovOptions options = AoVForm->ReadOptions(nullptr).value_or(AovOptions());
  // Unreadable or out-of-range dialog texts fall back to default AovOptions here, instead of being
  // reported as AoF1Click does.
  if (!(options.minPeriod > 0) || !(options.maxPeriod > 0) || !(options.accuracy > 0) || options.harmonics < 1)
    options = AovOptions();
  TabSheet4->ShowStar(db_, settings_, star, result, options);
}

void TMainForm::RefreshRegistry() { registry_ = morvane::RefreshRegistry(folders_.dbeFolder); }

void TMainForm::GridSelectCell(int column, int row) {
  selectedColumn_ = column;
  selectedRow_ = row;
  Image1->Clear();
  // The curve is scaled to the picture's current size in pixels.
  std::optional<LightCurve> curve = BuildLightCurve(db_, row, Image1->width(), Image1->height());
  if (!curve) return;  // the picture stays white; caption and selected star stay
  GroupBox1->setTitle(ToQt(curve->caption));
  Image1->DrawPoints(*curve);
  // Kept for the mouse read-out, the point removals and the period page.
  lightCurve_ = std::move(curve);
  if (PageControl->currentWidget() == TabSheet4) UpdatePeriodPage();
}

void TMainForm::Image1MouseMove(int x, int y) {
  // Stored even without a curve, because RemovePoints takes the last y as its limit.
  lastMouseY_ = y;
  if (!lightCurve_) return;  // nothing to read before the first light curve
  SetPanel(5, ToQt(LightCurveReadout(lightCurve_->scale, x, y, settings_.magnitudeOffset)));
}

void TMainForm::RChart1MouseMoveInChart(double x, double y) { SetPanel(5, ToQt(FieldMapReadout(x, y))); }

void TMainForm::RChart2MouseMoveInChart(double x, double y) { SetPanel(5, ToQt(VariabilityReadout(x, y))); }

// ---------------------------------------------------------------- File menu

bool TMainForm::LoadAndShowDatabase(const QString& path) {
  // On failure, the window's path, title and views are left as they were.
  if (!LoadDatabase(path.toStdString(), db_, settings_, *sink_)) return false;
  databasePath_ = path;
  // The old curve's star index would point into the new database.
  lightCurve_.reset();
  OptionsForm->ShowLoadedValues(settings_.minDataPoints, settings_.magnitudeOffset);
  ReloadPeriodResults();
  // Period results are read before RedrawAll, which matches them to the stars in DrawGrid.
  RedrawAll();
  setWindowTitle("Morvane - " + ToQt(db_.fieldName) + " - " + path);
  EnableDatabaseViews();
  // Selects the first grid row at observation column 1, which draws that row's light curve.
  GridSelectCell(1, 1);
  return true;
}

void TMainForm::Opendatabase1Click() {
  const QString path = dialogs_->GetOpenFileName(this, "Load database", ToQt(folders_.dbeFolder.string()),
                                                 "DBE files (*.dbe *.DBE);;All files (*)");
  // An empty path ends the command without touching the shown database.
  if (path.isEmpty()) return;
  LoadAndShowDatabase(path);
}

void TMainForm::Savedatabase1Click() {
  if (!databaseShown_) return;
  // Saves to the same path the database was loaded from.
  SaveDatabase(databasePath_.toStdString(), db_, settings_, *sink_);
}

void TMainForm::PrintDVSM1Click() {
  if (!databaseShown_) return;
  ExportStarList(db_, settings_, folders_.variablesFolder, *sink_);
}

void TMainForm::DataGrid1Click() { RefreshRegistry(); }

void TMainForm::Exit1Click() {
  // quitApplication, when set, is used instead of a plain close.
  if (quitApplication) quitApplication();
  else close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A background run ends first; its Cancel stops an AoV search early.
  if (busy_) {
    // Closing is refused while a run is busy; the flag asks the running work to stop, and the user
    // can close again after it ends.
    cancelRequested_ = true;
    event->ignore();
    return;
  }
  event->accept();
}

// ---------------------------------------------------------------- Data menu

void TMainForm::Add1Click() {
  // Only one background run at a time.
  if (busy_) return;
  const QStringList files =
      dialogs_->GetOpenFileNames(this, "Open PHOT file(s)", ".", "PHOT files (*.PHT *.pht);;All files (*)");
  if (files.isEmpty()) return;
  // The shown database is dropped before the files are added; the run gets only the paths,
  // folders, registry and settings, never db_.
  ResetViews();
  setWindowTitle("Morvane");
  // No database stays loaded: the views show nothing until the next load.
  gridModel_->SetGrid(nullptr);
  db_ = PhotometryDatabase();
  databasePath_.clear();
  lightCurve_.reset();
  periodRows_.clear();
  starPeriods_.clear();
  TabSheet4->Clear();
  GroupBox1->setTitle({});
  RChart1->ShowPicture(EmptyFieldMap());
  RChart2->ShowPicture(EmptyVariabilityDiagram());

  std::vector<std::filesystem::path> paths;
  for (const QString& f : files) paths.emplace_back(f.toStdString());
  WaitCursor wait;
  // This run cannot be cancelled: RunInBackground gets a null cancel flag.
  Kom->SetCancellable(false);
  Kom->CGauge1->setValue(0);
  // busy_ is set for the length of the run; Add1Click, AoF1Click and closeEvent check it.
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
  registry_ = std::move(outcome.registry);
  // The run's registry and settings replace the window's, whatever the run reported.
  settings_ = outcome.settings;
}

void TMainForm::Removesporadicobjects1Click() {
  // ExecModal runs the dialog, and anything but OK ends the command.
  if (!databaseShown_ || dialogs_->ExecModal(*RemSporForm) != QDialog::Accepted) return;
  // The dialog's text is read only after OK; a text that is not an integer is reported and nothing
  // is removed.
  const auto minCells = ParseLocaleInt(RemSporForm->RSEdit1->text());
  if (!minCells) {
    dialogs_->ShowMessage(this, "Morvane", NotAnIntegerMessage(RemSporForm->RSEdit1->text()));
    return;
  }
  {
    WaitCursor wait;
    RemoveSporadicStars(db_, *minCells, *sink_);
  }
  // Star indexes may have shifted, so the curve's star is cleared before redrawing.
  ForgetSelectedStar();
  RedrawAll();
}

void TMainForm::Redrawgrid1Click() {
  if (databaseShown_) RedrawAll();
}

void TMainForm::AoF1Click() {
  if (!databaseShown_ || busy_ || dialogs_->ExecModal(*AoVForm) != QDialog::Accepted) return;
  QString error;
  std::optional<AovOptions> options = AoVForm->ReadOptions(&error);
  if (!options) {
    dialogs_->ShowMessage(this, "Morvane", error);
    return;
  }
  // NaN fails every > 0 test, so the negated form rejects it too; for example, a min period of 0
  // or 0 harmonics stops here.
  if (!(options->minPeriod > 0) || !(options->maxPeriod > 0) || !(options->accuracy > 0) || options->harmonics < 1) {
    dialogs_->ShowMessage(this, "Morvane",
                          "The periods and the accuracy must be greater than 0 and the harmonics at least 1.");
    return;
  }
  // Reset before each run, so a Cancel from an earlier run or a refused close does not stop this
  // one at once.
  cancelRequested_ = false;
  Kom->SetCancellable(true);
  busy_ = true;
  // The flags are returned separately, because the search's database copy stays inside the worker.
  struct AovOutcome {
    AovRunResult result;
    std::vector<int32_t> flags;
  };
  AovOutcome outcome;
  {
    // The hourglass over the main window only: the progress box's Cancel
    // button keeps its arrow.
    setCursor(Qt::WaitCursor);
    outcome = RunInBackground<AovOutcome>(
        this, *sink_, &cancelRequested_,
        [db = db_, settings = settings_, options = *options, folder = folders_.variablesFolder](
            DatabaseSink& sink) mutable {
          AovOutcome out;
          out.result = RunAoVSearch(db, settings, options, folder, sink);
          for (const DatabaseStar& star : db.stars) out.flags.push_back(star.variable);
          return out;
        });
    unsetCursor();
  }
  busy_ = false;
  // The progress box is hidden after the run, whatever the search did with it.
  Kom->hide();
  Kom->SetCancellable(false);
  // The search worked on a copy. A complete run's flags come back into the
  // shown database; after Cancel, the flags of the stars searched before
  // it, the others unchanged. Nothing is saved.
  if (outcome.result.cancelled) {
    // Each returned index is checked against the shown database before it is used.
    for (const AovStarResult& r : outcome.result.finishedBeforeStop)
      if (r.star >= 0 && r.star < db_.StarCount()) db_.stars[r.star].variable = r.variable ? 1 : 0;
  } else if (outcome.result.ran) {
    // Flags are copied by index, up to the shorter of the two lists.
    for (size_t k = 0; k < outcome.flags.size() && k < db_.stars.size(); ++k) db_.stars[k].variable = outcome.flags[k];
    ReloadPeriodResults();  // the search wrote the field's results file
  }
  // RedrawAll runs in every case, showing the returned flags and any new period columns.
  RedrawAll();
}

void TMainForm::Options1Click() {
  if (dialogs_->ExecModal(*OptionsForm) != QDialog::Accepted) return;
  QString error;
  std::optional<DatabaseSettings> settings = OptionsForm->ReadSettings(&error);
  if (!settings) {
    dialogs_->ShowMessage(this, "Morvane", error);
    return;
  }
  // A failed read leaves settings_ unchanged; good settings apply at once to a shown database.
  settings_ = *settings;
  if (databaseShown_) RedrawAll();
}

// Runs whether or not a database is shown.
void TMainForm::Exportaspht1Click() { ExportPhtRows(db_, settings_, folders_.variablesFolder, *sink_); }

void TMainForm::exportmulticolor1Click() {
  // The grid model holds a grid after DrawGrid, and none again after Add1Click clears it.
  if (const DatabaseGridModel* grid = gridModel_->Grid()) {
    ExportMulticolor(*grid, db_.fieldName, folders_.variablesFolder, *sink_);
  } else {
    // No grid yet: the export of an empty database names the problem.
    PhotometryDatabase empty;
    DatabaseSettings settings = settings_;
    DatabaseGridModel emptyGrid(empty, settings, *sink_);
    ExportMulticolor(emptyGrid, db_.fieldName, folders_.variablesFolder, *sink_);
  }
}

void TMainForm::About1Click() { dialogs_->ExecModal(*AboutBox); }

// ---------------------------------------------------------------- popup menus

void TMainForm::PrintLCtofile1Click() {
  // Exports by the selected grid row, not by star index.
  ExportLightCurveOfRow(db_, selectedRow_, settings_, folders_.variablesFolder, *sink_);
}

void TMainForm::Removestarfomdatabase1Click() {
  for (int32_t k = 0; k < db_.StarCount(); ++k) {
    // The star is found by its grid row; only the first match is asked about and removed, and a
    // row without a star does nothing.
    if (db_.stars[k].gridRow != selectedRow_) continue;
    // Answering No leaves the database unchanged.
    if (!dialogs_->AskYesNo(this, kMessageCaption, "Do you really want to remove the star from the database?")) return;
    DeleteStar(db_, k);
    ForgetSelectedStar();
    RedrawAll();
    return;
  }
}

void TMainForm::ForgetSelectedStar() {
  // The star indexes moved: the light curve's scale stays for the read-out,
  // but no point removal may act on the index it had.
  if (lightCurve_) lightCurve_->star = -1;
}

void TMainForm::RemovePoints(bool above) {
  // Nothing happens without a curve, or after ForgetSelectedStar has cleared its star.
  if (!lightCurve_ || lightCurve_->star < 0 || lightCurve_->star >= db_.StarCount()) return;
  // The limit is the magnitude under the last mouse y over the picture, that is, where the pointer
  // was when the menu opened.
  const float limit = LightCurveMagnitudeAt(lightCurve_->scale, lastMouseY_);
  RemoveStarPoints(db_, lightCurve_->star, limit, above ? PointSide::Above : PointSide::Below, *sink_);
  // Only the edited star's grid row is repainted, but the statistics and both charts are redone
  // because they cover all stars.
  AnalyseStars();
  RedrawGridRow();
  DrawFieldMap();
  DrawVariabilityDiagram();
  // Reselecting the cell rebuilds the light curve from the edited data.
  GridSelectCell(selectedColumn_, selectedRow_);
}

void TMainForm::Removeupperpoints1Click() { RemovePoints(true); }

void TMainForm::Removelowerpoints1Click() { RemovePoints(false); }

}  // namespace morvane
