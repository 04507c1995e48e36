#include "common/astro_time.h"

#include <cmath>
#include <cctype>
#include <cstddef>
#include <string>

#include "common/angle_units.h"

namespace astro {

namespace {

constexpr double kArcsecPerRadian = tellwyn::kArcsecondsPerRadianForPrecession;
using tellwyn::kPiForPrecession;
using tellwyn::kRadiansPerDegree;
using tellwyn::kRadiansPerDegreeForHeliocentric;

// Days before the first of each month in a common year. Leap years are
// deliberately not corrected: stored epochs and PHT files depend on it.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// A field without a width ("%d") takes at most this many digits: enough for
// any date, and a longer run of digits cannot overflow an int.
constexpr int kMaxFreeDigits = 9;

// Years a date may name after the century rule of the day-first form.
constexpr int kMinYear = 0;
constexpr int kMaxYear = 9999;

// scanf-like reading of "%Nd" fields and literal characters, without the
// undefined behaviour of scanf on numbers that do not fit: leading white
// space skipped, an optional sign, then digits, at most `width` characters
// in all (the sign counts, as in scanf).
class FieldScanner {
 public:
  explicit FieldScanner(std::string_view text) : text_(text) {}

  bool Int(int width, int& value) {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    std::size_t used = 0;
    bool negative = false;
    if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+')) {
      negative = text_[pos_] == '-';
      ++pos_;
      ++used;
    }
    long long number = 0;
    int digits = 0;
    while (pos_ < text_.size() && used < static_cast<std::size_t>(width) &&
           std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      number = number * 10 + (text_[pos_] - '0');
      ++pos_;
      ++used;
      ++digits;
    }
    if (digits == 0) return false;
    // A longer run of digits than a free field allows: too large to be a date.
    if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) &&
        width == kMaxFreeDigits) {
      return false;
    }
    value = static_cast<int>(negative ? -number : number);
    return true;
  }

  bool Literal(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// DATE-OBS as FITS wrote it before 2000: "dd/mm/yy", the year being 19yy.
// Exactly two digits each, nothing after them.
bool ParseOldFitsDate(std::string_view text, int& day, int& month, int& year) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7}) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  day = (text[0] - '0') * 10 + (text[1] - '0');
  month = (text[3] - '0') * 10 + (text[4] - '0');
  year = 1900 + (text[6] - '0') * 10 + (text[7] - '0');
  return true;
}

}  // namespace

const char* TimeParseMessage(TimeParseStatus status) {
  switch (status) {
    case TimeParseStatus::Ok:
      return "OK";
    case TimeParseStatus::BadDate:
      return "date text does not match its pattern";
    case TimeParseStatus::BadTime:
      return "time text does not match hh:mm:ss";
    case TimeParseStatus::BadMonth:
      return "month outside 1..12";
    case TimeParseStatus::BadDay:
      return "day outside 1..31";
    case TimeParseStatus::BadYear:
      return "year outside 0..9999";
  }
  return "unknown time status";
}

double ParseObservationTime(std::string_view dateText, std::string_view timeText, bool dayFirst,
                            double& epoch, TimeParseStatus* status) {
  auto fail = [&](TimeParseStatus why) {
    epoch = 0.0;
    if (status) *status = why;
    return 0.0;
  };
  int h = 0, m = 0, s = 0;
  {
    FieldScanner scan(timeText);
    if (!scan.Int(2, h) || !scan.Literal(':') || !scan.Int(2, m) || !scan.Literal(':') || !scan.Int(2, s)) {
      return fail(TimeParseStatus::BadTime);
    }
  }

  int year = 0, month = 0, day = 0;
  if (!dayFirst) {
    FieldScanner scan(dateText);
    if (scan.Int(4, year) && scan.Literal('-') && scan.Int(2, month) && scan.Literal('-') &&
        scan.Int(kMaxFreeDigits, day)) {
      // "YYYY-MM-DD[...]": whatever follows the day is ignored.
    } else if (!ParseOldFitsDate(dateText, day, month, year)) {
      return fail(TimeParseStatus::BadDate);
    }
  } else {
    FieldScanner scan(dateText);
    if (!scan.Int(2, day) || !scan.Literal('/') || !scan.Int(2, month) || !scan.Literal('/') ||
        !scan.Int(kMaxFreeDigits, year)) {
      return fail(TimeParseStatus::BadDate);
    }
    if (year > 99 && year < 999) year -= 100;  // years counted from 1900
    year += year < 50 ? 2000 : 1900;
  }
  if (month < 1 || month > 12) return fail(TimeParseStatus::BadMonth);
  // Out-of-range days and years are not dates; they would also overflow the
  // integer arithmetic below.
  if (day < 1 || day > 31) return fail(TimeParseStatus::BadDay);
  if (year < kMinYear || year > kMaxYear) return fail(TimeParseStatus::BadYear);

  const int year0 = year;
  const int dayOfYear = kDaysBeforeMonth[month - 1] + day;
  if (month <= 2) {
    month += 12;
    year -= 1;
  }
  const double fraction = ((s / 60.0 + m) / 60.0 + h) / 24.0;
  epoch = year0 + (dayOfYear + fraction + 0.5) / 365.0;

  const int a = year / 100;
  const int b = 2 - a + a / 4;
  // 30.6 rather than 30.6001 is what every stored JD was computed with.
  const double jd = std::trunc(365.25 * (year + 4716)) + std::trunc(30.6 * (month + 1)) + b + day +
                    fraction - 1524.5;
  if (status) *status = TimeParseStatus::Ok;
  return jd;
}

double JulianDateToEpoch(double jd) {
  const double z = std::floor(jd);
  const double f0 = jd - z;
  double a = z;
  if (z >= 2299161) {
    const double alpha = std::floor((z - 1867216 - 0.25) / 36524.25);
    a = z + 1 + alpha - std::floor(0.25 * alpha);
  }
  double f = f0 + 0.5;
  if (f >= 1) {
    f -= 1;
    a += 1;
  }
  const double b = a + 1524;
  const double c = std::floor((b - 2439870 - 122.1) / 365.25 + 6680);
  const double dd = std::floor(365.25 * c);
  const double e = std::floor((b - dd) / 30.6001);
  const double day = std::floor(b - dd - std::floor(30.6001 * e));
  // Kept in double until known to be a month: a NaN or huge JD must not
  // reach an int conversion (undefined behaviour); it yields a NaN or
  // meaningless epoch instead.
  double month = e - 1;
  if (month > 12) month -= 12;
  double year = c - 4715;
  if (month > 2) year -= 1;
  const int tableIndex = month >= 1 && month <= 12 ? static_cast<int>(month) - 1 : 0;
  return year + (kDaysBeforeMonth[tableIndex] + day + f) / 365.0;
}

void PrecessCoordinates(double ra, double dec, double fromEpoch, double pmRa, double pmDec,
                        double& outRa, double& outDec, double toEpoch) {
  if (fromEpoch == toEpoch) {
    outRa = ra;
    outDec = dec;
    return;
  }
  const double years = toEpoch - fromEpoch;
  // Proper motion in mas per year: to degrees, and for RA on to hours.
  const double dDec = pmDec * years / 3600000.0;
  const double dRa = pmRa * years / 3600000.0 / 15.0;
  const double alpha = (ra + dRa) * kPiForPrecession / 12.0;
  const double delta = (dec + dDec) * kPiForPrecession / 180.0;

  const double t0 = (fromEpoch - 1900.0) / 100.0;
  const double t = (toEpoch - 1900.0) / 100.0 - t0;
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double zeta = (t * (2304.25 + 1.396 * t0) + 0.302 * t2 + 0.018 * t3) / kArcsecPerRadian;
  const double z = zeta + (0.791 * t2 + 0.001 * t3) / kArcsecPerRadian;
  const double theta = (t * (2004.682 - 0.853 * t0) - 0.426 * t2 - 0.042 * t3) / kArcsecPerRadian;

  const double a = alpha + zeta;
  const double sinDec = std::sin(theta) * std::cos(delta) * std::cos(a) +
                        std::cos(theta) * std::sin(delta);
  const double newDelta = std::asin(sinDec);
  const double c = std::sqrt(1.0 - sinDec * sinDec);
  double g = (std::cos(theta) * std::cos(delta) * std::cos(a) - std::sin(theta) * std::sin(delta)) / c;
  if (g > 1.0) g = 1.0;
  if (g < -1.0) g = -1.0;
  const double w = std::cos(delta) * std::sin(a) / c >= 0 ? std::acos(g) : 2 * kPiForPrecession - std::acos(g);

  double newRa = (z + w) * 12.0 / kPiForPrecession;
  if (newRa < 0) newRa += 24.0;
  if (newRa >= 24.0) newRa -= 24.0;
  outRa = newRa;
  outDec = newDelta * 180.0 / kPiForPrecession;
}

void AntiSolarDirection(double mjd, double& raDeg, double& decDeg) {
  constexpr double kObliquity = 0.40913805867057845;  // 23.441884 degrees
  constexpr double kLongitudeAtEpoch = 278.83354;
  constexpr double kPerigeeLongitude = 282.596403;

  double n = 0.98564734364914746 * (mjd - 44238.0);
  if (n < 0 || n > 360) n -= std::floor(n / 360.0) * 360.0;
  const double meanAnomaly = n - kPerigeeLongitude + kLongitudeAtEpoch;
  double lambda = n + 1.9157416837994206 * std::sin(meanAnomaly * kRadiansPerDegree) + kLongitudeAtEpoch;
  if (lambda > 360) lambda -= 360;
  const double lam = lambda * kRadiansPerDegree;

  // Ecliptic latitude of the Sun taken as 0.
  const double beta = 0.0;
  const double delta = std::asin(std::sin(beta) * std::cos(kObliquity) +
                                 std::cos(beta) * std::sin(kObliquity) * std::sin(lam));
  const double y = std::sin(lam) * std::cos(kObliquity) - std::tan(beta) * std::sin(kObliquity);
  const double x = std::cos(lam);
  double alpha = std::atan(y / x) / kRadiansPerDegree;
  if (x < 0) alpha += 180.0;
  if (y < 0 && x > 0) alpha += 360.0;
  if (alpha < 0) alpha += 360.0;

  raDeg = alpha - 180.0;
  if (raDeg < 0) raDeg += 360.0;
  decDeg = -delta / kRadiansPerDegree;
}

double HeliocentricCorrection(double mjd, double raHours, double decDeg) {
  constexpr double kRad = kRadiansPerDegreeForHeliocentric;
  constexpr double kAuLightSeconds = 499.01265;
  double sunRa = 0.0, sunDec = 0.0;
  AntiSolarDirection(mjd, sunRa, sunDec);
  const double sx = std::cos(sunRa * kRad) * std::cos(sunDec * kRad);
  const double sy = std::sin(sunRa * kRad) * std::cos(sunDec * kRad);
  const double sz = std::sin(sunDec * kRad);
  const double ra = raHours * 15.0 * kRad;
  const double dec = decDeg * kRad;
  const double px = std::cos(ra) * std::cos(dec);
  const double py = std::sin(ra) * std::cos(dec);
  const double pz = std::sin(dec);
  return mjd + (sx * px + sy * py + sz * pz) * kAuLightSeconds / 86400.0;
}

}  // namespace astro
