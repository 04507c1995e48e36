#include "frame_header.h"

#include <cstdio>

#include "apc_registry.h"
#include "astro_time.h"

namespace kestrune {
namespace {

std::string FormatGeneral(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  return buffer;
}

// A number read the scanf "%lf" way; 0 when the text does not start with one.
double ReadDouble(const std::string& text) {
  double value = 0.0;
  if (std::sscanf(text.c_str(), "%lf", &value) != 1) return 0.0;
  return value;
}

}  // namespace

int CheckFrameHeader(const fits::FitsHeader& header, const std::vector<ApcRegistryEntry>& registry,
                     FrameHeaderInfo& info, const LogSink& log) {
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

  if (auto value = fits::FindFitsKeyword(cards, count, "EXPTIME")) {
    info.exposure = ReadDouble(*value);
  } else if (auto other = fits::FindFitsKeyword(cards, count, "EXPOSURE")) {
    info.exposure = ReadDouble(*other);
  }

  if (auto value = fits::FindFitsKeyword(cards, count, "OBJECT")) {
    info.object = *value;
  } else {
    log("HEADER ERROR: Cannot find -OBJECT- keyword!");
  }

  info.objectIndex = FindApcEntry(registry, info.object);
  if (info.objectIndex < 0) {
    ++info.headerErrors;
    log("OBJECT ERROR: Cannot find object in database!");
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
