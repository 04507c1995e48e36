#include "reducer/reduction/frame_header.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "reducer/reduction/apc_registry.h"
#include "common/astro_time.h"
#include "common/text_format.h"

namespace kestrune {
namespace {

std::string FormatGeneral(double value, int digits) {
  return tellwyn::FormatC("%.*g", digits, value);
}

// A number read the scanf "%lf" way (in the C locale); 0 when the text does
// not start with one.
double ReadDouble(const std::string& text) {
  return tellwyn::ParseDoublePrefix(text).value_or(0.0);
}

// The whole of a quoted keyword value. The lookup reads only card columns
// 11-30, which cuts a quoted value after 19 characters; a value that fills
// that window is read again from the whole card, so that a long OBJECT is
// compared in full. `shortValue` is the lookup's result: the card found is
// the first one whose keyword starts with `name` and whose quoted text
// starts with it.
std::string FullQuotedValue(const std::vector<std::string>& cards, int count,
                            const std::string& name, const std::string& shortValue) {
  for (int i = 0; i < count && i < static_cast<int>(cards.size()); ++i) {
    const std::string& card = cards[static_cast<size_t>(i)];
    if (card.compare(0, 8, "END     ") == 0) break;
    if (card.compare(0, name.size(), name) != 0 || card.size() <= 10) continue;
    size_t p = 10;
    while (p < card.size() && card[p] == ' ') ++p;
    if (p >= card.size() || card[p] != '\'') return shortValue;
    std::string value;
    for (++p; p < card.size(); ++p) {
      if (card[p] == '\'') {
        if (p + 1 < card.size() && card[p + 1] == '\'') {
          value += '\'';
          ++p;
          continue;
        }
        break;
      }
      value += card[p];
    }
    while (!value.empty() && value.back() == ' ') value.pop_back();
    size_t lead = 0;
    while (lead < value.size() && value[lead] == ' ') ++lead;
    value.erase(0, lead);
    return value.compare(0, shortValue.size(), shortValue) == 0 ? value : shortValue;
  }
  return shortValue;
}

// Edit distance of two names, ignoring case.
size_t SpellingDistance(const std::string& a, const std::string& b) {
  const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t change = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

constexpr size_t kNamesShown = 10;

}  // namespace

std::string ObjectNotFoundLine(const std::string& object, const std::string& apcFolder,
                               const std::vector<ApcRegistryEntry>& registry) {
  std::string line = "Looked up '" + object + "' in " + apcFolder;
  if (registry.empty()) return line + "; no fields are registered there";
  std::vector<std::pair<size_t, size_t>> order;  // (distance, registry position)
  for (size_t i = 0; i < registry.size(); ++i)
    order.emplace_back(SpellingDistance(object, registry[i].name), i);
  std::stable_sort(order.begin(), order.end());
  line += "; registered fields (closest first): ";
  for (size_t k = 0; k < order.size() && k < kNamesShown; ++k) {
    if (k > 0) line += ", ";
    line += registry[order[k].second].name;
  }
  if (order.size() > kNamesShown) line += ", ... (" + std::to_string(order.size()) + " in all)";
  return line;
}

int CheckFrameHeader(const fits::FitsHeader& header, const std::vector<ApcRegistryEntry>& registry,
                     FrameHeaderInfo& info, const LogSink& log, const std::string& apcFolder) {
  const auto& cards = header.cards;
  const int count = header.cardCount;
  info = FrameHeaderInfo{};

  bool haveDate = true;
  if (auto value = fits::FindFitsKeyword(cards, count, "DATE-OBS")) {
    info.date = *value;
  } else if (auto other = fits::FindFitsKeyword(cards, count, "OBS-DATE")) {
    info.date = *other;
    info.dayFirst = true;
  } else {
    haveDate = false;
    ++info.headerErrors;
    log("HEADER ERROR: Cannot find -date- keyword!");
  }

  bool haveTime = true;
  if (auto value = fits::FindFitsKeyword(cards, count, "TIME-OBS")) {
    info.time = *value;
  } else if (auto ut = fits::FindFitsKeyword(cards, count, "UT")) {
    info.time = *ut;
  } else if (auto start = fits::FindFitsKeyword(cards, count, "UT-START")) {
    info.time = *start;
  } else if (haveDate && !info.dayFirst && info.date.find('T') != std::string::npos &&
             info.date.find('T') + 1 < info.date.size()) {
    // Modern camera software writes the time into DATE-OBS only.
    info.time = info.date.substr(info.date.find('T') + 1);
  } else {
    haveTime = false;
    ++info.headerErrors;
    log("HEADER ERROR: Cannot find -TIME-OBS- or -UT- keyword!");
  }

  if (haveDate && haveTime) {
    // A value that does not parse would give a meaningless JD.
    astro::TimeParseStatus status = astro::TimeParseStatus::Ok;
    double epoch = 0.0;
    astro::ParseObservationTime(info.date, info.time, info.dayFirst, epoch, &status);
    if (status == astro::TimeParseStatus::BadTime) {
      ++info.headerErrors;
      log("HEADER ERROR: Cannot read time value '" + info.time + "'!");
    } else if (status != astro::TimeParseStatus::Ok) {
      ++info.headerErrors;
      log("HEADER ERROR: Cannot read date value '" + info.date + "'!");
    }
  }

  if (auto value = fits::FindFitsKeyword(cards, count, "FILTER")) info.filter = *value;

  std::optional<std::string> exposure = fits::FindFitsKeyword(cards, count, "EXPTIME");
  if (!exposure) exposure = fits::FindFitsKeyword(cards, count, "EXPOSURE");
  if (exposure) {
    info.exposure = ReadDouble(*exposure);
    // A NaN or negative exposure would give a NaN or earlier JD and a PHT
    // file named after it.
    if (!std::isfinite(info.exposure) || info.exposure < 0.0) {
      ++info.headerErrors;
      log("HEADER ERROR: Exposure time '" + *exposure + "' is not a finite, non-negative number!");
      info.exposure = 0.0;
    }
  }

  if (auto value = fits::FindFitsKeyword(cards, count, "OBJECT")) {
    info.object = FullQuotedValue(cards, count, "OBJECT", *value);
  } else {
    log("HEADER ERROR: Cannot find -OBJECT- keyword!");
  }

  info.objectIndex = FindApcEntry(registry, info.object);
  if (info.objectIndex < 0) {
    ++info.headerErrors;
    log("OBJECT ERROR: Cannot find object in database!");
    log(ObjectNotFoundLine(info.object, apcFolder, registry));
  }

  log("Object:" + info.object + ", Filter: " + info.filter +
      ", Exp. Time [s]: " + FormatGeneral(info.exposure, 15));
  return info.headerErrors;
}

double MidExposureJulianDate(const FrameHeaderInfo& info, double& epoch) {
  const double jd = astro::ParseObservationTime(info.date, info.time, info.dayFirst, epoch);
  return jd + info.exposure * 5.787037037e-6;
}

std::string FormatTimeLine(const FrameHeaderInfo& info, double midJd, double epoch) {
  return "UT: " + info.time + " " + info.date + "  JD: " + FormatGeneral(midJd, 12) + "  (" +
         FormatGeneral(epoch, 9) + ")";
}

}  // namespace kestrune
