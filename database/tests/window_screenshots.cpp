// Takes pictures of every page and dialog of the database window with a
// real database, for a person to look at (run it under Xvfb):
//   morvane_window_screenshots DBE OUTPUT_FOLDER
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "field_chart.h"
#include "folders.h"
#include "grid_table_model.h"
#include "light_curve_image.h"
#include "main_form.h"
#include "morvane_forms.h"
#include "scripted_morvane_dialogs.h"

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void Save(QWidget* widget, const QString& folder, const QString& name) {
  Settle();
  widget->grab().save(folder + "/" + name + ".png");
  std::printf("%s/%s.png\n", folder.toUtf8().constData(), name.toUtf8().constData());
}

void SaveDialog(QDialog* dialog, const QString& folder, const QString& name) {
  dialog->show();
  dialog->adjustSize();
  Save(dialog, folder, name);
  dialog->hide();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: morvane_window_screenshots DBE OUTPUT_FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  const QString dbe = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(out);
  morvane::MorvaneFolders folders{std::filesystem::path(argv[2]) / "DBEs",
                                  std::filesystem::path(argv[2]) / "VARIABLES"};
  morvane::testing::ScriptedDialogs dialogs;
  morvane::TMainForm form(&dialogs, folders);
  form.show();
  Save(&form, out, "00-start");
  if (!form.LoadAndShowDatabase(dbe)) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  form.Grid->setCurrentIndex(form.GridModel()->index(2, 5));
  form.Image1MouseMove(200, 40);
  Save(&form, out, "01-data-grid");
  form.Grid->scrollTo(form.GridModel()->index(40, 30));
  Save(&form, out, "01b-data-grid-scrolled");
  form.Grid->scrollTo(form.GridModel()->index(0, 1));
  form.PageControl->setCurrentIndex(1);
  const QPointF p = form.RChart1->PixelOf(form.RChart1->Picture().marks.front().x,
                                          form.RChart1->Picture().marks.front().y);
  form.RChart1MouseMoveInChart(form.RChart1->XAt(p.x()), form.RChart1->YAt(p.y()));
  Save(&form, out, "02-field-map");
  form.PageControl->setCurrentIndex(2);
  form.RChart2MouseMoveInChart(12.0, 0.05);
  Save(&form, out, "03-variability-diagram");
  for (int page = 3; page < form.PageControl->count(); ++page) {
    form.PageControl->setCurrentIndex(page);
    Save(&form, out, QString("%1-page").arg(page, 2, 10, QChar('0')));
  }
  form.PageControl->setCurrentIndex(0);
  form.Data1->popup(form.mapToGlobal(QPoint(60, 20)));
  Save(form.Data1, out, "10-data-menu");
  form.Data1->hide();
  form.File1->popup(form.mapToGlobal(QPoint(10, 20)));
  Save(form.File1, out, "11-file-menu");
  form.File1->hide();
  form.PopupMenu1->popup(form.mapToGlobal(QPoint(100, 100)));
  Save(form.PopupMenu1, out, "12-grid-popup");
  form.PopupMenu1->hide();
  form.ImagePopMenu->popup(form.mapToGlobal(QPoint(100, 400)));
  Save(form.ImagePopMenu, out, "13-picture-popup");
  form.ImagePopMenu->hide();

  // The AoV search from the window, with the progress box caught half-way.
  dialogs.modalAnswers.push_back([](QDialog&) { return QDialog::Accepted; });
  bool caught = false;
  QObject::connect(form.Kom->CGauge1, &QProgressBar::valueChanged, [&](int value) {
    if (!caught && value >= 50) {
      caught = true;
      Save(form.Kom, out, "24-progress-box-aov");
    }
  });
  form.AoF1Click();
  int variableRow = 1;
  for (int row = 1; row < form.GridModel()->GridRowCount(); ++row) {
    if (form.GridModel()->GridText(row, 3) == "VARIABLE") {
      variableRow = row;
      break;
    }
  }
  form.Grid->setCurrentIndex(form.GridModel()->index(variableRow - 1, 4));
  form.Grid->scrollTo(form.GridModel()->index(variableRow - 1, 4));
  Save(&form, out, "04-data-grid-after-aov");
  form.PageControl->setCurrentIndex(3);
  Save(&form, out, "05-period-page");
  form.PageControl->setCurrentIndex(0);

  SaveDialog(form.OptionsForm, out, "20-options");
  SaveDialog(form.AboutBox, out, "21-about");
  SaveDialog(form.RemSporForm, out, "22-remove-sporadic");
  SaveDialog(form.AoVForm, out, "23-aov-options");
  form.Kom->SetCancellable(true);
  form.Kom->StaticText1->setText("Time left..... less than 1 min.");
  form.Kom->CGauge1->setValue(42);
  SaveDialog(form.Kom, out, "25-progress-box");
  return 0;
}
