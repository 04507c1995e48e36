// The "Period" page: for the selected star, its AoV periodogram (statistic
// against frequency, the best peak marked) and its light curve folded on
// the best period over two cycles, with a field to fold on another period
// typed by hand. Either chart can be saved as a PNG or PDF file from its
// context menu.
#pragma once

#include <QWidget>
#include <optional>

#include "database/core/aov_search.h"
#include "database/core/database_model.h"
#include "database/core/period_view.h"

class QAction;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morvane {

class MorvaneDialogs;

class PeriodPage : public QWidget {
  Q_OBJECT
 public:
  PeriodPage(MorvaneDialogs* dialogs, QWidget* parent = nullptr);

  // Shows star `star` (-1: none): the periodogram from `options` and the
  // fold on the result's period, or on the periodogram's peak when the
  // star has no result. The database must stay unchanged until the next
  // call (the fold by hand reads it).
  void ShowStar(const PhotometryDatabase& db, const DatabaseSettings& settings, int32_t star,
                const StarPeriod& result, const AovOptions& options);
  void Clear();

  // Folds on the period in the edit (the "Fold" button).
  void FoldOnTypedPeriod();

  // Saves one chart; the format follows the file's extension (.pdf, else PNG).
  bool SaveChart(QCustomPlot* chart, const QString& path);

  int32_t Star() const { return star_; }
  double FoldPeriod() const { return foldPeriod_; }
  const AovPeriodogramCurve& Periodogram() const { return periodogram_; }
  const std::vector<FoldedPoint>& Folded() const { return folded_; }

 private:
  QLabel* infoLabel_ = nullptr;
  QCustomPlot* periodogramChart_ = nullptr;
  QCustomPlot* foldedChart_ = nullptr;  // the light curve folded on a period
  QLineEdit* periodEdit_ = nullptr;
  QPushButton* foldButton_ = nullptr;
  QAction* savePeriodogramAction_ = nullptr;  // context menu of the periodogram
  QAction* saveFoldedAction_ = nullptr;       // context menu of the folded curve

  void DrawFolded(double period);
  void AskAndSave(QCustomPlot* chart);

  MorvaneDialogs* dialogs_;
  const PhotometryDatabase* db_ = nullptr;
  DatabaseSettings settings_;
  int32_t star_ = -1;
  double foldPeriod_ = 0.0;
  AovPeriodogramCurve periodogram_;
  std::vector<FoldedPoint> folded_;
};

}  // namespace morvane
