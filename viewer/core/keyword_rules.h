// Header corrections for frames of known telescopes and cameras: each rule
// rewrites fixed header rows (by row number and character offset, as those
// instruments lay out their headers) and in one case the pixels. Also the
// OBJECT card, "Add OBJECT", and the header changes of "KepCam convert" and
// "ALFOSC convert".
//
// Rows are the header rows the viewer holds (row 0 the first card). A card
// is padded with blanks to 80 characters before a rule indexes it. A rule
// that would read or write a row at or beyond the header's card count is
// refused and changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/core/viewer_image.h"

namespace vantreel {

enum class KeywordRule {
  Popraw,
  Bialkow,
  StellaExtendedHeader,
  AristarchosType1,
  AristarchosType2,
  RozhenDateOrderOld,
  DateObsEarlyRoz,
  Rozhen2018,
  Rozhen2mSaturation,
  RozhenDateToDateObs,
  DateToDateObs,
  CtkKeywordCorrection,
  GunmaTime,
  LoianoTime,
  Uh22TimeCorrection,
};

struct KeywordRuleInfo {
  KeywordRule rule;
  const char* caption;      // menu item text
  const char* objectName;   // menu item's object name
  const char* commandName;  // name on the command line
  const char* message;      // shown when the batch is done
};

// The rules in menu order.
const std::vector<KeywordRuleInfo>& KeywordRules();
const KeywordRuleInfo& KeywordRuleFor(KeywordRule rule);
std::optional<KeywordRule> KeywordRuleByCommandName(std::string_view name);

enum class HeaderEditStatus {
  Ok,
  RowBeyondHeader,   // the rule needs a row at or beyond the card count
  HeaderTooShort,    // "ALFOSC convert" on fewer than 108 cards
};

struct HeaderEditResult {
  HeaderEditStatus status = HeaderEditStatus::Ok;
  int row = 0;  // the row that was out of reach
};

// The message for a refused file (names the file).
std::string HeaderEditMessage(const HeaderEditResult& result, const std::string& path,
                              int cardCount);

// "OBJECT  = '<text>'"
std::string ObjectCard(std::string_view objectText);

// Applies `rule` to `rows` (and, for "Rozhen 2m saturation", to the image's
// pixels and bzero). `objectText` is the Header window's "Object: " text.
HeaderEditResult ApplyKeywordRule(KeywordRule rule, std::vector<std::string>& rows,
                                  ViewerImage& image, std::string_view objectText);

// Row 18 := the OBJECT card.
HeaderEditResult AddObjectCard(std::vector<std::string>& rows, const ViewerImage& image,
                               std::string_view objectText);

// "ALFOSC convert": cardCount := 108 and the NAXIS, NAXIS1, NAXIS2 cards of a
// two-dimensional image in rows 2, 3 and 4. Refused below 108 cards.
HeaderEditResult AlfoscConvert(std::vector<std::string>& rows, ViewerImage& image);

}  // namespace vantreel
