// Takes pictures of every page and dialog of the database window with a
// real database, for a person to look at (run it under Xvfb):
//   morvane_window_screenshots DBE OUTPUT_FOLDER
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "database/ui/field_chart.h"
#include "database/core/folders.h"
#include "database/ui/grid_table_model.h"
#include "database/ui/light_curve_image.h"
#include "database/ui/morvane_window.h"
#include "database/ui/progress_box.h"
#include "database/tests/scripted_morvane_dialogs.h"
#include "database/tests/window_controls.h"

namespace {

using morvane::testing::Child;

// Five rounds of event processing let pending layout and paint events run before a picture is
// grabbed.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Writes the widget's current look to folder/name.png and prints that path on standard output.
void Save(QWidget* widget, const QString& folder, const QString& name) {
  Settle();
  widget->grab().save(folder + "/" + name + ".png");
  std::printf("%s/%s.png\n", folder.toUtf8().constData(), name.toUtf8().constData());
}

void SaveDialog(QDialog* dialog, const QString& folder, const QString& name) {
  // The dialog is shown before adjustSize, so it is grabbed at its own size hint; it is hidden
  // again afterwards.
  dialog->show();
  dialog->adjustSize();
  Save(dialog, folder, name);
  dialog->hide();
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status is 2 for wrong arguments, 1 when the database cannot be loaded, and 0 after all
  // the pictures.
  if (argc != 3) {
    std::fprintf(stderr, "usage: morvane_window_screenshots DBE OUTPUT_FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString dbe = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);
  // Both folders lie inside the output folder, so whatever the window creates or exports lands
  // there.
  morvane::MorvaneFolders folders{std::filesystem::path(argv[2]) / "DBEs",
                                  std::filesystem::path(argv[2]) / "VARIABLES"};
  // Scripted answers take the place of a person's choices in the window's dialogs.
  morvane::testing::ScriptedDialogs dialogs;
  morvane::MorvaneWindow window(&dialogs, folders);
  // Child throws for a missing or ambiguous name, so a renamed control stops the run before the
  // first picture.
  auto* grid = Child<QTableView>(window, "Grid");
  auto* pages = Child<QTabWidget>(window, "PageControl");
  auto* fieldMap = Child<morvane::FieldChart>(window, "RChart1");
  auto* dataMenu = Child<QMenu>(window, "Data1");
  auto* fileMenu = Child<QMenu>(window, "File1");
  auto* gridPopupMenu = Child<QMenu>(window, "PopupMenu1");
  auto* lightCurvePopupMenu = Child<QMenu>(window, "ImagePopMenu");
  auto* progressBox = Child<morvane::ProgressBox>(window, "Kom");
  window.show();
  // Taken before any database is loaded.
  Save(&window, out, "00-start");
  if (!window.LoadAndShowDatabase(dbe)) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  // Model indexes leave out the grid's title row, so model row 2 is grid row 3.
  grid->setCurrentIndex(window.GridModel()->index(2, 5));
  window.onLightCurveMouseMoved(200, 40);
  Save(&window, out, "01-data-grid");
  grid->scrollTo(window.GridModel()->index(40, 30));
  Save(&window, out, "01b-data-grid-scrolled");
  grid->scrollTo(window.GridModel()->index(0, 1));
  pages->setCurrentIndex(1);
  // The first field-map mark's chart coordinates go to a pixel and back through XAt and YAt, so
  // the read-out shows the values under a real pixel.
  const QPointF p = fieldMap->PixelOf(fieldMap->Picture().marks.front().x,
                                          fieldMap->Picture().marks.front().y);
  window.onFieldMapMouseMoved(fieldMap->XAt(p.x()), fieldMap->YAt(p.y()));
  Save(&window, out, "02-field-map");
  pages->setCurrentIndex(2);
  window.onVariabilityDiagramMouseMoved(12.0, 0.05);
  Save(&window, out, "03-variability-diagram");
  // Pages from 3 on get numbered names, however many pages there are.
  for (int page = 3; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    Save(&window, out, QString("%1-page").arg(page, 2, 10, QChar('0')));
  }
  pages->setCurrentIndex(0);
  // Each menu is popped up, captured and hidden before the next one, so no picture shows two open
  // menus.
  dataMenu->popup(window.mapToGlobal(QPoint(60, 20)));
  Save(dataMenu, out, "10-data-menu");
  dataMenu->hide();
  fileMenu->popup(window.mapToGlobal(QPoint(10, 20)));
  Save(fileMenu, out, "11-file-menu");
  fileMenu->hide();
  gridPopupMenu->popup(window.mapToGlobal(QPoint(100, 100)));
  Save(gridPopupMenu, out, "12-grid-popup");
  gridPopupMenu->hide();
  lightCurvePopupMenu->popup(window.mapToGlobal(QPoint(100, 400)));
  Save(lightCurvePopupMenu, out, "13-picture-popup");
  lightCurvePopupMenu->hide();

  // The AoV search from the window, with the progress box caught half-way.
  dialogs.modalAnswers.push_back([](QDialog&) { return QDialog::Accepted; });
  bool caught = false;
  QObject::connect(Child<QProgressBar>(progressBox, "CGauge1"), &QProgressBar::valueChanged, [&](int value) {
    // The gauge reports many values; caught limits the picture to the first value at or past 50.
    if (!caught && value >= 50) {
      caught = true;
      Save(progressBox, out, "24-progress-box-aov");
    }
  });
  window.onAovTriggered();
  int variableRow = 1;
  // Finds the first grid row marked VARIABLE after the search, starting at row 1 because row 0
  // holds titles; row 1 is used when none is marked.
  for (int row = 1; row < window.GridModel()->GridRowCount(); ++row) {
    if (window.GridModel()->GridText(row, 3) == "VARIABLE") {
      variableRow = row;
      break;
    }
  }
  // One is subtracted for the title row that the model leaves out.
  grid->setCurrentIndex(window.GridModel()->index(variableRow - 1, 4));
  grid->scrollTo(window.GridModel()->index(variableRow - 1, 4));
  Save(&window, out, "04-data-grid-after-aov");
  pages->setCurrentIndex(3);
  Save(&window, out, "05-period-page");
  pages->setCurrentIndex(0);

  SaveDialog(Child<QDialog>(window, "OptionsForm"), out, "20-options");
  SaveDialog(Child<QDialog>(window, "AboutBox"), out, "21-about");
  SaveDialog(Child<QDialog>(window, "RemSporForm"), out, "22-remove-sporadic");
  SaveDialog(Child<QDialog>(window, "AoVForm"), out, "23-aov-options");
  // Set by hand after the run, to show the box with a fixed text and value while it can be
  // cancelled.
  progressBox->SetCancellable(true);
  progressBox->SetText("Time left..... less than 1 min.");
  Child<QProgressBar>(progressBox, "CGauge1")->setValue(42);
  SaveDialog(progressBox, out, "25-progress-box");
  return 0;
}
