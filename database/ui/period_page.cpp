/*
 * Builds the Period page's two charts and keeps the state they are drawn from. ShowStar clears
 * everything, computes the star's periodogram, marks its best peak, chooses a fold period and
 * hands it to DrawFolded. FoldOnTypedPeriod later calls DrawFolded again with the edited period,
 * reading the database pointer and settings that ShowStar stored. Clear resets that state, so a
 * fold by hand with no star shown does nothing. Each chart's context menu leads to AskAndSave and
 * then SaveChart.
 */
#include "database/ui/period_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "database/ui/morvane_dialogs.h"
#include "database/ui/number_edit.h"
#include "common/text_format.h"

namespace morvane {

namespace {

// Interactions are off, so the charts neither pan nor zoom. The custom context-menu policy makes a
// right-click emit customContextMenuRequested, which the constructor wires to each chart's save
// menu.
QCustomPlot* MakeChart(const QString& xTitle, const QString& yTitle) {
  auto* chart = new QCustomPlot;
  chart->setInteractions(QCP::Interactions());
  chart->xAxis->setLabel(xTitle);
  chart->yAxis->setLabel(yTitle);
  const QPen dotted(QColor(128, 128, 128), 0, Qt::DotLine);
  for (QCPAxis* axis : {chart->xAxis, chart->yAxis}) axis->grid()->setPen(dotted);
  chart->setContextMenuPolicy(Qt::CustomContextMenu);
  return chart;
}

}  // namespace

PeriodPage::PeriodPage(MorvaneDialogs* dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
  infoLabel_ = new QLabel;
  infoLabel_->setObjectName("InfoLabel");
  periodogramChart_ = MakeChart("Frequency [1/d]", "AoV statistic");
  periodogramChart_->setObjectName("RChart3");
  foldedChart_ = MakeChart("Phase", "Mag [mag]");
  foldedChart_->setObjectName("RChart4");
  foldedChart_->yAxis->setRangeReversed(true);  // brighter up, as in the light curve
  periodEdit_ = new QLineEdit;
  periodEdit_->setObjectName("PeriodEdit");
  periodEdit_->setMaximumWidth(120);
  SetNumberKeys(periodEdit_, NumberKeys::Decimal);
  foldButton_ = new QPushButton("Fold");
  foldButton_->setObjectName("FoldButton");
  connect(foldButton_, &QPushButton::clicked, this, &PeriodPage::FoldOnTypedPeriod);
  connect(periodEdit_, &QLineEdit::returnPressed, this, &PeriodPage::FoldOnTypedPeriod);

  // Each menu is parented to its chart and pops up at the click point mapped to screen
  // coordinates. The action's lambda captures the chart, so one helper serves both charts.
  auto addSaveMenu = [this](QCustomPlot* chart, const char* name) {
    auto* menu = new QMenu(chart);
    QAction* save = menu->addAction("Save chart as PNG or PDF...");
    save->setObjectName(name);
    connect(save, &QAction::triggered, this, [this, chart] { AskAndSave(chart); });
    connect(chart, &QWidget::customContextMenuRequested, menu,
            [menu, chart](const QPoint& pos) { menu->popup(chart->mapToGlobal(pos)); });
    return save;
  };
  savePeriodogramAction_ = addSaveMenu(periodogramChart_, "SaveChart1");
  saveFoldedAction_ = addSaveMenu(foldedChart_, "SaveChart2");

  auto* row = new QHBoxLayout;
  row->addWidget(infoLabel_, 1);
  auto* periodLabel = new QLabel("Period [days]:");
  periodLabel->setBuddy(periodEdit_);
  row->addWidget(periodLabel);
  row->addWidget(periodEdit_);
  row->addWidget(foldButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(row);
  layout->addWidget(periodogramChart_, 1);
  layout->addWidget(foldedChart_, 1);
  // Clear also sets the label and empties both charts, so the page starts in its no-star state.
  Clear();
}

void PeriodPage::Clear() {
  db_ = nullptr;
  star_ = -1;
  foldPeriod_ = 0.0;
  periodogram_ = {};
  folded_.clear();
  infoLabel_->setText("No star selected.");
  periodEdit_->clear();
  for (QCustomPlot* chart : {periodogramChart_, foldedChart_}) {
    chart->clearGraphs();
    chart->replot();
  }
}

void PeriodPage::ShowStar(const PhotometryDatabase& db, const DatabaseSettings& settings, int32_t star,
                          const StarPeriod& result, const AovOptions& options) {
  Clear();
  // An index outside the database leaves the cleared page, with db_ null and star_ -1, so later
  // folds by hand are ignored.
  if (star < 0 || star >= db.StarCount()) return;
  db_ = &db;
  settings_ = settings;
  star_ = star;
  periodogram_ = ComputeAovPeriodogram(db, settings, star, options);

  periodogramChart_->clearGraphs();
  QCPGraph* curve = periodogramChart_->addGraph();
  curve->setPen(QPen(Qt::black));
  curve->setData(QVector<double>(periodogram_.frequency.begin(), periodogram_.frequency.end()),
                 QVector<double>(periodogram_.statistic.begin(), periodogram_.statistic.end()), true);
  // A negative index means the periodogram has no peak; peakPeriod then stays 0 and no marker
  // graph is added.
  const int peak = BestPeakIndex(periodogram_);
  double peakPeriod = 0.0;
  if (peak >= 0) {
    QCPGraph* mark = periodogramChart_->addGraph();
    mark->setLineStyle(QCPGraph::lsNone);
    mark->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::red, 2), QBrush(), 10));
    mark->addData(periodogram_.frequency[peak], periodogram_.statistic[peak]);
    // The period is the reciprocal of the frequency: a peak at 2.5 per day gives 0.4 d.
    peakPeriod = 1.0 / periodogram_.frequency[peak];
  }
  periodogramChart_->rescaleAxes();
  // The y axis starts at zero and reaches 8% above the highest value, leaving room over the peak
  // marker.
  periodogramChart_->yAxis->setRange(0.0, periodogramChart_->yAxis->range().upper * 1.08);
  periodogramChart_->replot();

  // A known result with a positive period wins; otherwise the peak's period is used, or 0 when
  // neither exists, which leaves the edit empty.
  const double period = result.known && result.period > 0.0 ? result.period : peakPeriod;
  QString info = QString::fromStdString(FormatStarName(db.stars[star]));
  if (result.known) {
    info += QString::fromStdString("   best period " + FormatPeriodCell(result) + " d   FAP " + FormatFapCell(result));
  } else if (peak >= 0) {
    info += QString::fromStdString("   periodogram peak " + tellwyn::FormatFixed(peakPeriod, 0, 6) +
                                   " d (no search result)");
  }
  infoLabel_->setText(info);
  // Six decimals in the user's locale, the form ParseLocaleDouble reads back when the user folds
  // by hand.
  periodEdit_->setText(period > 0.0 ? FormatLocaleFixed(period, 6) : QString());
  DrawFolded(period);
}

void PeriodPage::FoldOnTypedPeriod() {
  if (!db_ || star_ < 0) return;
  const auto period = ParseLocaleDouble(periodEdit_->text());
  // Writing the test as !(x > 0) also refuses NaN. Zero and negative periods get the same message
  // as text that does not convert.
  if (!period || !(*period > 0.0)) {
    dialogs_->ShowMessage(this, "Morvane", NotAFloatMessage(periodEdit_->text()) + " The period must be above 0.");
    return;
  }
  DrawFolded(*period);
}

void PeriodPage::DrawFolded(double period) {
  foldPeriod_ = period;
  // With no star, the fold is empty and the chart is redrawn empty rather than left showing an
  // older fold.
  folded_ = db_ && star_ >= 0 ? FoldTwoCycles(*db_, star_, settings_, period) : std::vector<FoldedPoint>();
  foldedChart_->clearGraphs();
  QCPGraph* points = foldedChart_->addGraph();
  points->setLineStyle(QCPGraph::lsNone);
  points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, Qt::black, 4));
  QVector<double> x, y;
  for (const FoldedPoint& p : folded_) {
    x.push_back(p.phase);
    y.push_back(p.mag);
  }
  points->setData(x, y, true);
  foldedChart_->xAxis->setLabel(period > 0.0 ? QString("Phase (period %1 d)").arg(FormatLocaleFixed(period, 6))
                                         : QString("Phase"));
  foldedChart_->rescaleAxes();
  // Scaling by 1.1 about the centre widens the magnitude range by 10%, 5% on each side. The
  // reversed axis set in the constructor keeps brighter points up.
  foldedChart_->yAxis->scaleRange(1.1, foldedChart_->yAxis->range().center());  // room around the extremes
  // The x axis is fixed to 0..2 after rescaling because the fold spans two cycles.
  foldedChart_->xAxis->setRange(0.0, 2.0);
  foldedChart_->replot();
}

bool PeriodPage::SaveChart(QCustomPlot* chart, const QString& path) {
  // Any path not ending in ".pdf" (in any letter case) is written as PNG.
  const bool ok = path.endsWith(".pdf", Qt::CaseInsensitive) ? chart->savePdf(path) : chart->savePng(path);
  if (!ok) dialogs_->ShowMessage(this, "I/O Error!", "Could not open file: " + path);
  return ok;
}

void PeriodPage::AskAndSave(QCustomPlot* chart) {
  QString filter;
  QString path = dialogs_->GetSaveFileName(this, "Save chart", QString(), "PNG image (*.png);;PDF document (*.pdf)",
                                           &filter);
  if (path.isEmpty()) return;
  // When the typed name has neither extension, the chosen filter decides: a filter containing
  // "pdf" adds ".pdf", and any other adds ".png".
  if (!path.endsWith(".png", Qt::CaseInsensitive) && !path.endsWith(".pdf", Qt::CaseInsensitive))
    path += filter.contains("pdf") ? ".pdf" : ".png";
  SaveChart(chart, path);
}

}  // namespace morvane
