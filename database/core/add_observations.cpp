#include "add_observations.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "dbe_file.h"
#include "star_statistics.h"

namespace morvane {

namespace fs = std::filesystem;

MatchTolerance ComputeMatchTolerance(float matchRadius, double pixScale, double fieldDec) {
  MatchTolerance tol;
  // 1/56000 (not 1/54000) is the factor the stored databases were built with.
  tol.ra = matchRadius * pixScale * (1.0 / 56000.0) / std::cos(fieldDec * 0.01745329252);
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

MergeResult MergeObservation(PhotometryDatabase& db, const PhtObservation& pht, float matchRadius,
                             int minDataPoints) {
  const double t = pht.jd - 2450000.0;
  for (double stored : db.observationTimes)
    if (stored == t) return MergeResult::AlreadyExists;

  const MatchTolerance tol = ComputeMatchTolerance(matchRadius, pht.pixScale, pht.dec);
  db.observationTimes.push_back(t);
  const int32_t nObs = db.ObservationCount();
  const int32_t newObservation = nObs - 1;
  const size_t oldStars = db.stars.size();

  // Stars present before this file, ordered by declination, so a row only
  // looks at the stars inside its declination window. Stars appended by
  // this file carry gridRow 1 and can never match, so they need no index.
  std::vector<int32_t> byDec;
  byDec.reserve(oldStars);
  for (size_t k = 0; k < oldStars; ++k)
    if (!std::isnan(db.stars[k].dec)) byDec.push_back(static_cast<int32_t>(k));
  std::sort(byDec.begin(), byDec.end(), [&](int32_t a, int32_t b) {
    return db.stars[a].dec < db.stars[b].dec || (db.stars[a].dec == db.stars[b].dec && a < b);
  });
  std::vector<double> decs(byDec.size());
  for (size_t i = 0; i < byDec.size(); ++i) decs[i] = db.stars[byDec[i]].dec;

  const bool canMatch = tol.ra > 0.0 && tol.dec > 0.0;  // false for 0 or NaN tolerances
  std::vector<int32_t> matchedRow(oldStars, -1);         // row whose cell each old star receives
  size_t matches = 0;

  for (size_t r = 0; r < pht.rows.size(); ++r) {
    const PhtRow& row = pht.rows[r];
    int32_t best = -1;
    if (canMatch) {
      // The window is a little wider than the tolerance so that rounding in
      // the subtraction cannot hide a candidate; the exact strict test
      // below decides.
      double slack = 1e-9 + 1e-12 * std::fabs(row.dec);
      auto lo = std::lower_bound(decs.begin(), decs.end(), row.dec - tol.dec - slack);
      double hiDec = row.dec + tol.dec + slack;
      for (auto it = lo; it != decs.end() && *it <= hiDec; ++it) {
        int32_t k = byDec[it - decs.begin()];
        if (best >= 0 && k > best) continue;
        const DatabaseStar& star = db.stars[k];
        if (std::fabs(row.ra - star.ra) < tol.ra && std::fabs(row.dec - star.dec) < tol.dec &&
            star.gridRow == -1 && db.counts[k] < nObs)
          best = k;
      }
    }
    if (best >= 0) {
      db.stars[best].gridRow = 1;
      matchedRow[best] = static_cast<int32_t>(r);
      ++matches;
    } else {
      DatabaseStar star;
      star.ra = row.ra;
      star.dec = row.dec;
      star.meanMag = static_cast<float>(row.mag);
      star.gridRow = 1;
      db.stars.push_back(star);
      db.counts.push_back(1);
      matchedRow.push_back(static_cast<int32_t>(r));
    }
  }

  // One pass over the cell array: each old star's block, then its new cell
  // (the place the cell would take when inserted just after the block),
  // then the cells of the new stars in the order they were appended.
  auto cellOf = [&](int32_t r) {
    const PhtRow& row = pht.rows[r];
    return DatabaseCell{row.ra, row.dec, static_cast<float>(row.mag), static_cast<float>(row.err), newObservation};
  };
  std::vector<DatabaseCell> cells;
  cells.reserve(db.cells.size() + matches + (db.stars.size() - oldStars));
  size_t pos = 0;
  for (size_t k = 0; k < oldStars; ++k) {
    size_t n = static_cast<size_t>(db.counts[k]);
    cells.insert(cells.end(), db.cells.begin() + pos, db.cells.begin() + pos + n);
    pos += n;
    if (matchedRow[k] >= 0) {
      cells.push_back(cellOf(matchedRow[k]));
      ++db.counts[k];
    }
  }
  for (size_t k = oldStars; k < db.stars.size(); ++k) cells.push_back(cellOf(matchedRow[k]));
  db.cells.swap(cells);

  SortObservations(db);
  ComputeMeans(db, minDataPoints);
  return MergeResult::Merged;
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

    // What loading the saved file would give: gridRow -1 and the threshold
    // from the counts.
    for (DatabaseStar& star : pending.db.stars) star.gridRow = -1;
    settings.minDataPoints = MinDataPointsForCounts(pending.db.counts);
    settings.magnitudeOffset = pending.offset;
    sink.SetStatusText(5, file.string());
    if (MergeObservation(pending.db, pht, settings.matchRadius, settings.minDataPoints) ==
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
