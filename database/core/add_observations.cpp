#include "database/core/add_observations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "common/angle_units.h"
#include "database/core/dbe_file.h"
#include "database/core/star_statistics.h"

namespace morvane {

namespace fs = std::filesystem;

MatchTolerance ComputeMatchTolerance(float matchRadius, double pixScale, double fieldDec) {
  MatchTolerance tol;
  // 1/56000 (not 1/54000) is the factor the stored databases were built with.
  const double cosDec = std::cos(fieldDec * tellwyn::kRadiansPerDegreeAstrometric);
  tol.ra = matchRadius * pixScale * (1.0 / 56000.0) / cosDec;
  tol.dec = matchRadius * pixScale / 3600.0;
  return tol;
}

void BuildDatabaseFromObservation(const PhtObservation& pht, PhotometryDatabase& db) {
  PhotometryDatabase created;
  created.fieldName = pht.field;
  created.observationTimes.push_back(pht.jd - 2450000.0);
  created.counts.assign(pht.rows.size(), 1);
  created.stars.reserve(pht.rows.size());
  created.cells.reserve(pht.rows.size());
  for (const PhtRow& row : pht.rows) {
    DatabaseStar star;
    star.ra = row.ra;
    star.dec = row.dec;
    star.meanMag = static_cast<float>(row.mag);
    created.stars.push_back(star);
    created.cells.push_back(DatabaseCell{row.ra, row.dec, static_cast<float>(row.mag), static_cast<float>(row.err), 0});
  }
  db = std::move(created);
}

void SortObservations(PhotometryDatabase& db) {
  std::vector<double>& times = db.observationTimes;
  if (std::is_sorted(times.begin(), times.end())) return;  // identity order: nothing to renumber
  std::vector<int32_t> order(times.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable, like the bubble sort with a strict comparison.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return times[a] < times[b]; });
  std::vector<double> sorted(times.size());
  std::vector<int32_t> newIndex(times.size());
  for (size_t k = 0; k < order.size(); ++k) {
    sorted[k] = times[order[k]];
    newIndex[order[k]] = static_cast<int32_t>(k);
  }
  times.swap(sorted);
  for (DatabaseCell& cell : db.cells)
    if (cell.observation >= 0 && cell.observation < static_cast<int32_t>(newIndex.size()))
      cell.observation = newIndex[cell.observation];
}

ObservationMerger::ObservationMerger(PhotometryDatabase& db) : db_(db), baseCounts_(db.counts) {}

void ObservationMerger::PrepareFirstMerge() {
  // Running sums in block order: adding a cell at the end of a block then
  // gives the very sum a full recomputation would.
  const size_t n = db_.stars.size();
  magSum_.assign(n, 0.0f);
  raSum_.assign(n, 0.0);
  decSum_.assign(n, 0.0);
  int64_t start = 0;
  for (size_t k = 0; k < n; ++k) {
    const int64_t count = db_.counts[k];
    for (int64_t c = start; c < start + count; ++c) {
      magSum_[k] += db_.cells[c].mag;
      raSum_[k] += db_.cells[c].ra;
      decSum_[k] += db_.cells[c].dec;
    }
    start += count;
  }
  indexedStars_ = 0;
  byDec_.clear();
  first_ = false;
}

void ObservationMerger::UpdateMean(size_t k, int minDataPoints) {
  const int32_t n = db_.counts[k];
  if (!(IsShown(n, minDataPoints) && n > 0)) return;
  DatabaseStar& star = db_.stars[k];
  star.meanMag = magSum_[k] / n;
  star.ra = raSum_[k] / n;
  star.dec = decSum_[k] / n;
}

void ObservationMerger::RefreshDecIndex() {
  // Stars whose declination is NaN cannot match; they are left out and
  // looked at again each time, since a later mean may make them usable.
  std::vector<int32_t> kept, fresh, stillNan;
  kept.reserve(byDec_.size());
  for (int32_t k : byDec_) {
    if (std::isnan(db_.stars[k].dec)) stillNan.push_back(k);
    else kept.push_back(k);
  }
  for (int32_t k : nanStars_) {
    if (std::isnan(db_.stars[k].dec)) stillNan.push_back(k);
    else fresh.push_back(k);
  }
  for (size_t k = indexedStars_; k < db_.stars.size(); ++k) {
    if (std::isnan(db_.stars[k].dec)) stillNan.push_back(static_cast<int32_t>(k));
    else fresh.push_back(static_cast<int32_t>(k));
  }
  indexedStars_ = db_.stars.size();
  nanStars_.swap(stillNan);
  // The stars indexed before are nearly in order still (means move by
  // fractions of an arcsecond), so an insertion sort costs little more
  // than one pass; the stars new to the index are sorted apart and merged.
  const auto decOf = [&](int32_t k) { return db_.stars[k].dec; };
  for (size_t i = 1; i < kept.size(); ++i) {
    const int32_t k = kept[i];
    const double d = decOf(k);
    size_t j = i;
    for (; j > 0 && decOf(kept[j - 1]) > d; --j) kept[j] = kept[j - 1];
    kept[j] = k;
  }
  std::sort(fresh.begin(), fresh.end(), [&](int32_t a, int32_t b) { return decOf(a) < decOf(b); });
  byDec_.resize(kept.size() + fresh.size());
  std::merge(kept.begin(), kept.end(), fresh.begin(), fresh.end(), byDec_.begin(),
             [&](int32_t a, int32_t b) { return decOf(a) < decOf(b); });
  decs_.resize(byDec_.size());
  for (size_t i = 0; i < byDec_.size(); ++i) decs_[i] = decOf(byDec_[i]);
}

MergeResult ObservationMerger::Merge(const PhtObservation& pht, float matchRadius, int minDataPoints) {
  const double t = pht.jd - 2450000.0;
  for (double stored : db_.observationTimes)
    if (stored == t) return MergeResult::AlreadyExists;

  // Means are recomputed for every star at the first merge (the stored ones
  // may not be those of the cells) and whenever the threshold falls;
  // otherwise a star's mean can only change when it receives a cell.
  const bool fullMeans = first_ || minDataPoints < lastMinDataPoints_;
  if (first_) PrepareFirstMerge();
  lastMinDataPoints_ = minDataPoints;
  for (int32_t k : marked_) db_.stars[k].gridRow = -1;  // the previous file's marks
  marked_.clear();

  const MatchTolerance tol = ComputeMatchTolerance(matchRadius, pht.pixScale, pht.dec);
  // Times stay in arrival order until Finish; cells refer to that order.
  db_.observationTimes.push_back(t);
  unfinished_ = true;
  const int32_t nObs = db_.ObservationCount();
  const int32_t newObservation = nObs - 1;

  // Stars present before this file, ordered by declination, so a row only
  // looks at the stars inside its declination window. Stars appended by
  // this file carry gridRow 1 and can never match, so they need no index.
  RefreshDecIndex();

  const bool canMatch = tol.ra > 0.0 && tol.dec > 0.0;  // false for 0 or NaN tolerances
  for (size_t r = 0; r < pht.rows.size(); ++r) {
    const PhtRow& row = pht.rows[r];
    int32_t best = -1;
    if (canMatch) {
      // The window is a little wider than the tolerance so that rounding in
      // the subtraction cannot hide a candidate; the exact strict test
      // below decides. Within the window the lowest index wins.
      const double slack = 1e-9 + 1e-12 * std::fabs(row.dec);
      auto lo = std::lower_bound(decs_.begin(), decs_.end(), row.dec - tol.dec - slack);
      const double hiDec = row.dec + tol.dec + slack;
      for (auto it = lo; it != decs_.end() && *it <= hiDec; ++it) {
        const int32_t k = byDec_[it - decs_.begin()];
        if (best >= 0 && k > best) continue;
        const DatabaseStar& star = db_.stars[k];
        if (std::fabs(row.ra - star.ra) < tol.ra && std::fabs(row.dec - star.dec) < tol.dec &&
            star.gridRow == -1 && db_.counts[k] < nObs)
          best = k;
      }
    }
    const DatabaseCell cell{row.ra, row.dec, static_cast<float>(row.mag), static_cast<float>(row.err),
                            newObservation};
    if (best < 0) {
      DatabaseStar star;
      star.ra = row.ra;
      star.dec = row.dec;
      star.meanMag = static_cast<float>(row.mag);
      best = db_.StarCount();
      db_.stars.push_back(star);
      db_.counts.push_back(0);
      magSum_.push_back(0.0f);
      raSum_.push_back(0.0);
      decSum_.push_back(0.0);
    }
    db_.stars[best].gridRow = 1;
    marked_.push_back(best);
    ++db_.counts[best];
    magSum_[best] += cell.mag;
    raSum_[best] += cell.ra;
    decSum_[best] += cell.dec;
    added_.push_back({best, cell});
  }

  if (fullMeans) {
    for (size_t k = 0; k < db_.stars.size(); ++k) UpdateMean(k, minDataPoints);
  } else {
    for (int32_t k : marked_) UpdateMean(static_cast<size_t>(k), minDataPoints);
  }
  return MergeResult::Merged;
}

void ObservationMerger::Finish() {
  if (!unfinished_) return;
  unfinished_ = false;
  // The star-ordered cell array: each star's stored block, then its new
  // cells in the order they came (each went to the end of its block).
  const size_t nStars = db_.stars.size();
  std::vector<int64_t> addedStart(nStars + 1, 0);
  for (const AddedCell& a : added_) ++addedStart[static_cast<size_t>(a.star) + 1];
  for (size_t k = 0; k < nStars; ++k) addedStart[k + 1] += addedStart[k];
  std::vector<DatabaseCell> grouped(added_.size());
  {
    std::vector<int64_t> next(addedStart.begin(), addedStart.end() - 1);
    for (const AddedCell& a : added_) grouped[static_cast<size_t>(next[static_cast<size_t>(a.star)]++)] = a.cell;
  }
  std::vector<DatabaseCell> cells;
  cells.reserve(db_.cells.size() + added_.size());
  size_t pos = 0;
  for (size_t k = 0; k < nStars; ++k) {
    if (k < baseCounts_.size()) {
      const size_t n = static_cast<size_t>(baseCounts_[k]);
      cells.insert(cells.end(), db_.cells.begin() + static_cast<std::ptrdiff_t>(pos),
                   db_.cells.begin() + static_cast<std::ptrdiff_t>(pos + n));
      pos += n;
    }
    cells.insert(cells.end(), grouped.begin() + addedStart[k], grouped.begin() + addedStart[k + 1]);
  }
  db_.cells.swap(cells);
  added_.clear();
  baseCounts_ = db_.counts;
  // One stable sort of all times is what sorting after every file gives.
  SortObservations(db_);
}

MergeResult MergeObservation(PhotometryDatabase& db, const PhtObservation& pht, float matchRadius,
                             int minDataPoints) {
  ObservationMerger merger(db);
  const MergeResult result = merger.Merge(pht, matchRadius, minDataPoints);
  merger.Finish();
  return result;
}

bool CreateDatabase(const PhtObservation& pht, const MorvaneFolders& folders, FieldRegistry& registry,
                    DatabaseSettings& settings, DatabaseSink& sink) {
  PhotometryDatabase created;
  BuildDatabaseFromObservation(pht, created);
  settings.magnitudeOffset = 0.0f;
  bool saved = SaveDatabase(folders.dbeFolder / (pht.field + ".dbe"), created, settings, sink);
  registry = RefreshRegistry(folders.dbeFolder);
  return saved;
}

bool MergeObservation(const FieldRegistryEntry& entry, const PhtObservation& pht, DatabaseSettings& settings,
                      DatabaseSink& sink) {
  PhotometryDatabase db;
  if (!LoadDatabase(entry.path, db, settings, sink)) return false;
  if (MergeObservation(db, pht, settings.matchRadius, settings.minDataPoints) == MergeResult::AlreadyExists) {
    sink.ShowMessage(kMessageCaption, "Observation already exists in database. File skipped.");
    return false;
  }
  return SaveDatabase(entry.path, db, settings, sink);
}

namespace {

// The database of the field being merged: kept in memory while the
// following files belong to the same field.
struct PendingField {
  bool active = false;
  bool dirty = false;
  std::string field;
  fs::path path;
  float offset = 0.0f;
  PhotometryDatabase db;
  std::unique_ptr<ObservationMerger> merger;  // over db, from the first merge on
  std::vector<size_t> files;  // merged since the last save
};

}  // namespace

std::vector<AddFileResult> AddObservations(const std::vector<fs::path>& files, const MorvaneFolders& folders,
                                           FieldRegistry& registry, DatabaseSettings& settings,
                                           DatabaseSink& sink) {
  std::vector<AddFileResult> results(files.size());
  PendingField pending;

  auto flush = [&]() {
    if (pending.active && pending.dirty) {
      if (pending.merger) pending.merger->Finish();
      DatabaseSettings saveSettings = settings;
      saveSettings.magnitudeOffset = pending.offset;
      bool ok = SaveDatabase(pending.path, pending.db, saveSettings, sink);
      for (size_t f : pending.files) results[f].stored = ok;
    }
    pending = PendingField();
  };

  sink.SetProgress(0);
  sink.ShowProgressBox(true);
  const size_t n = files.size();
  for (size_t i = 0; i < n; ++i) {
    const fs::path& file = files[i];
    results[i].path = file;
    int percent = static_cast<int>(i * 100 / n);
    sink.SetProgress(percent);
    sink.SetApplicationTitle("Morvane... " + std::to_string(percent) + "%");
    sink.SetProgressText("Adding " + file.string());

    PhtObservation pht;
    std::string detail;
    PhtStatus status = ReadPhtFile(file, pht, &detail);
    if (status == PhtStatus::OpenFailed) {
      sink.ShowMessage(kErrorCaption, "Could not open file!");
      continue;
    }
    if (status != PhtStatus::Ok) {
      sink.ShowMessage(kErrorCaption, "The file '" + file.string() + "' is not a valid PHT file: " + detail +
                                          ". File skipped.");
      continue;
    }
    if (!IsSafeFieldName(pht.field)) {
      sink.ShowMessage(kErrorCaption, UnsafeFieldNameMessage(pht.field) + " File '" + file.string() + "' skipped.");
      continue;
    }

    if (!(pending.active && pending.field == pht.field)) {
      flush();
      fs::path target = folders.dbeFolder / (pht.field + ".dbe");
      const FieldRegistryEntry* entry = FindField(registry, pht.field);
      if (!entry) {
        // A DBE file that appeared after the last refresh is merged into,
        // never replaced.
        std::error_code ec;
        if (fs::exists(target, ec)) {
          registry = RefreshRegistry(folders.dbeFolder);
          entry = FindField(registry, pht.field);
        }
      }
      if (!entry) {
        results[i].stored = CreateDatabase(pht, folders, registry, settings, sink);
        if (results[i].stored) {
          // Later files of the field merge into the new database in memory.
          pending.active = true;
          pending.field = pht.field;
          pending.path = target;
          pending.offset = 0.0f;
          BuildDatabaseFromObservation(pht, pending.db);
        }
        continue;
      }
      if (!LoadDatabase(entry->path, pending.db, settings, sink)) continue;
      pending.active = true;
      pending.field = pht.field;
      pending.path = entry->path;
      pending.offset = settings.magnitudeOffset;
    }

    // What loading the saved file would give: the threshold from the
    // counts (the merger clears the previous file's gridRow marks).
    settings.minDataPoints = MinDataPointsForCounts(pending.db.counts);
    settings.magnitudeOffset = pending.offset;
    sink.SetStatusText(5, file.string());
    if (!pending.merger) pending.merger = std::make_unique<ObservationMerger>(pending.db);
    if (pending.merger->Merge(pht, settings.matchRadius, settings.minDataPoints) ==
        MergeResult::AlreadyExists) {
      sink.ShowMessage(kMessageCaption, "Observation already exists in database. File skipped.");
      continue;
    }
    pending.dirty = true;
    pending.files.push_back(i);
  }
  flush();

  sink.ShowProgressBox(false);
  sink.SetApplicationTitle("Morvane");
  sink.SetStatusText(5, "");
  sink.SetStatusText(6, "");
  return results;
}

}  // namespace morvane
