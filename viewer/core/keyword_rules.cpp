/*
 * Applies the fixed-position header corrections listed in KeywordRules to the header rows the
 * viewer holds, and also adds the OBJECT card and writes the ALFOSC size cards. Each rule first
 * asks CheckRows whether every row it touches lies below both the card count and the number of
 * held rows, and refuses before its first write. A row is padded to 80 characters by Padded before
 * any character offset is used, so offsets up to 79 stay inside the string. Cards that readers
 * must see go through PutCardInHeader, which can move END; the other cards are overwritten in
 * place.
 */
#include "viewer/core/keyword_rules.h"

#include <algorithm>
#include <initializer_list>

#include "viewer/core/header_cards.h"
#include "common/text_format.h"

namespace vantreel {

namespace {

// AddObjectCard checks the row after this one, so that an END card moved by PutCardInHeader still
// lands inside the header.
constexpr int kObjectRow = 18;
// The smallest header AlfoscConvert accepts, and also the card count it sets; HeaderEditMessage
// quotes it.
constexpr int kAlfoscCards = 108;

// Shared batch message for the rules that have no text of their own.
const char* const kDoneForAll = "Done for all files.";

// Every row a rule touches must be part of the header.
HeaderEditResult CheckRows(const ViewerImage& image, const std::vector<std::string>& rows,
                           std::initializer_list<int> needed) {
  HeaderEditResult result;
  // Both bounds count, so a card count larger than the rows held cannot let an index run past the
  // vector; with no rows every needed row is refused.
  const int limit = std::min<int>(image.cardCount, static_cast<int>(rows.size()));
  for (int r : needed) {
    if (r >= limit) {
      result.status = HeaderEditStatus::RowBeyondHeader;
      // The largest unreachable row is kept. For example, cardCount 36 with needed rows {35, 36,
      // 40} gives row 40, which the message reports as card 41.
      result.row = std::max(result.row, r);
    }
  }
  return result;
}

// The padding stays in the row. Callers that bind the result to a const std::string take a copy,
// which later writes to the row do not change.
std::string& Padded(std::vector<std::string>& rows, int r) {
  rows[r] = PadCard(rows[r]);
  return rows[r];
}

// Exactly text.size() characters are replaced. On a padded card with offset + size <= 80, the card
// therefore stays 80 characters long.
void Put(std::string& card, int offset, std::string_view text) {
  card.replace(static_cast<std::size_t>(offset), text.size(), text);
}

// T[11..20] := the day-first date at S[11..20] as YYYY-MM-DD.
void ReorderDate(std::string& t, const std::string& s) {
  // Day at S[11..12], month at S[14..15], year at S[17..20]; the characters at 13 and 16 are not
  // read. T gets year, '-', month, '-', day in 11..20.
  Put(t, 11, s.substr(17, 4));
  t[15] = '-';
  Put(t, 16, s.substr(14, 2));
  t[18] = '-';
  Put(t, 19, s.substr(11, 2));
}

void ZeroFill(std::string& t) {
  // Blanks in columns 11..29 (the date, 'T' and time fields) become '0', so a time written as "
  // 1:02:03" becomes "01:02:03".
  for (int k = 11; k <= 29; ++k) {
    if (t[k] == ' ') t[k] = '0';
  }
}

// "Aristarchos": T := row target; date from row source; time from source.
void Aristarchos(std::vector<std::string>& rows, int keywordRow, int target, int source) {
  // The source is copied before the target is padded and rewritten. The date goes to 11..20, 'T'
  // to 21 and the nine time characters 22..30 of the source to 22..30.
  const std::string s = Padded(rows, source);
  std::string t = Padded(rows, target);
  ReorderDate(t, s);
  t[21] = 'T';
  Put(t, 22, s.substr(22, 9));
  rows[target] = t;
  // Only columns 0..6 are replaced, so column 7 of the keyword field keeps whatever it held.
  Put(Padded(rows, keywordRow), 0, "HE-DATE");
}

}  // namespace

// Built once, on the first call. Each enumerator has exactly one entry, and the vector order is
// the menu order.
const std::vector<KeywordRuleInfo>& KeywordRules() {
  static const std::vector<KeywordRuleInfo> rules = {
      {KeywordRule::Popraw, "Popraw", "Popraw1", "popraw", kDoneForAll},
      {KeywordRule::Bialkow, "Bialkow", "Bialkow1", "bialkow",
       "Bialkow correction done for all files."},
      {KeywordRule::StellaExtendedHeader, "Stella Extended Header", "StellaExtendedHeader1",
       "stella-extended-header", "Stella Extended Header correction applied."},
      {KeywordRule::AristarchosType1, "Aristarchos Type1", "Aristarchos1", "aristarchos-type1",
       "Aristarchos correction done for all files."},
      {KeywordRule::AristarchosType2, "Aristarchos Type2", "AristarchosType21",
       "aristarchos-type2", "Aristarchos correction done for all files."},
      {KeywordRule::RozhenDateOrderOld, "Rozhen 2m date order- old", "Rozhen2mdateorder1",
       "rozhen-date-order-old", kDoneForAll},
      {KeywordRule::DateObsEarlyRoz, "DATE-OBS early ROZ", "DATEOBSearlyROZ1", "date-obs-early-roz",
       kDoneForAll},
      {KeywordRule::Rozhen2018, "ROZHEN 2018", "ROZHEN20181", "rozhen-2018", kDoneForAll},
      {KeywordRule::Rozhen2mSaturation, "Rozhen 2m saturation", "Rozhen2msaturation1",
       "rozhen-saturation", kDoneForAll},
      {KeywordRule::RozhenDateToDateObs, "Rozhen 2m DATE to DATE-OBS", "RozhenDATEtoDATEOBS1",
       "rozhen-date-to-date-obs", kDoneForAll},
      {KeywordRule::DateToDateObs, "DATE to DATE-OBS", "DATEtoDATEOBS1", "date-to-date-obs",
       kDoneForAll},
      {KeywordRule::CtkKeywordCorrection, "CTK keyword correction", "CTKkeywordcorrection1", "ctk",
       "Auto calibration aplied to all files."},
      {KeywordRule::GunmaTime, "Gunma Time", "GunmaTime1", "gunma-time", kDoneForAll},
      {KeywordRule::LoianoTime, "LOIANO TIME", "LOIANOTIME1", "loiano-time", kDoneForAll},
      {KeywordRule::Uh22TimeCorrection, "UH22 time correction", "UH22timecorrection1",
       "uh22-time-correction", kDoneForAll},
  };
  return rules;
}

const KeywordRuleInfo& KeywordRuleFor(KeywordRule rule) {
  for (const KeywordRuleInfo& info : KeywordRules()) {
    if (info.rule == rule) return info;
  }
  // Reached only for a value that has no entry; it falls back to the first rule.
  return KeywordRules().front();
}

// Exact, case-sensitive match on the command-line name; an unknown name gives nullopt.
std::optional<KeywordRule> KeywordRuleByCommandName(std::string_view name) {
  for (const KeywordRuleInfo& info : KeywordRules()) {
    if (name == info.commandName) return info.rule;
  }
  return std::nullopt;
}

std::string HeaderEditMessage(const HeaderEditResult& result, const std::string& path,
                              int cardCount) {
  switch (result.status) {
    case HeaderEditStatus::Ok:
      // An accepted file produces no message.
      return {};
    case HeaderEditStatus::RowBeyondHeader:
      return path + ": header of " + std::to_string(cardCount) + " cards has no card " +
             std::to_string(result.row + 1) + "; file left unchanged.";
    case HeaderEditStatus::HeaderTooShort:
      return path + ": header of " + std::to_string(cardCount) + " cards is shorter than " +
             std::to_string(kAlfoscCards) + " cards; file left unchanged.";
  }
  return {};
}

std::string ObjectCard(std::string_view objectText) {
  // The text goes in as given, between quotes, with no padding.
  return "OBJECT  = '" + std::string(objectText) + "'";
}

HeaderEditResult ApplyKeywordRule(KeywordRule rule, std::vector<std::string>& rows,
                                  ViewerImage& image, std::string_view objectText) {
  // Every case assigns this in its condition and returns it when refused; a rule that succeeds
  // falls through to the default Ok result.
  HeaderEditResult check;
  switch (rule) {
    case KeywordRule::Popraw:
      if ((check = CheckRows(image, rows, {11, 14})).status != HeaderEditStatus::Ok) return check;
      // Column 31 of row 11 is blanked, and the whole keyword field of row 14 becomes "EXPTIME ".
      Padded(rows, 11)[31] = ' ';
      Put(Padded(rows, 14), 0, "EXPTIME ");
      break;
    case KeywordRule::Bialkow: {
      if ((check = CheckRows(image, rows, {9, 10, 12})).status != HeaderEditStatus::Ok) return check;
      // Row 9 supplies the date and row 10 the time (characters 11..19). The new DATE-OBS card is
      // a copy of row 9, with the date reordered and the time put at 22..30.
      const std::string s = Padded(rows, 9);
      const std::string time = Padded(rows, 10);
      std::string t = s;
      Put(t, 0, "DATE-OBS");
      ReorderDate(t, s);
      t[21] = 'T';
      Put(t, 22, time.substr(11, 9));
      // Row 12 is written through PutCardInHeader so that an END at or before it moves to row 13;
      // a refusal reports row 13.
      if (!PutCardInHeader(rows, image.cardCount, 12, t)) return {HeaderEditStatus::RowBeyondHeader, 13};
      break;
    }
    case KeywordRule::StellaExtendedHeader:
      if ((check = CheckRows(image, rows, {99})).status != HeaderEditStatus::Ok) return check;
      // Rows 37..99 move down to rows 1..63. Ascending order reads each source row before it is
      // overwritten (row 37 is read before row 73 is copied into it). Rows 64..99 and row 0 keep
      // their text.
      for (int r = 37; r <= 99; ++r) rows[r - 36] = rows[r];
      break;
    case KeywordRule::AristarchosType1:
      if ((check = CheckRows(image, rows, {142, 143, 144})).status != HeaderEditStatus::Ok) {
        return check;
      }
      // Keyword row, target and source rows for Type1; Type2 below uses the same layout ten rows
      // earlier.
      Aristarchos(rows, 142, 143, 144);
      break;
    case KeywordRule::AristarchosType2:
      if ((check = CheckRows(image, rows, {132, 133, 134})).status != HeaderEditStatus::Ok) {
        return check;
      }
      Aristarchos(rows, 132, 133, 134);
      break;
    case KeywordRule::RozhenDateOrderOld: {
      if ((check = CheckRows(image, rows, {35})).status != HeaderEditStatus::Ok) return check;
      // A separate copy is needed because ReorderDate writes the year into 11..14 while it still
      // has to read the month at 14..15.
      const std::string s = Padded(rows, 35);
      std::string t = s;
      ReorderDate(t, s);
      rows[35] = t;
      break;
    }
    case KeywordRule::DateObsEarlyRoz: {
      if ((check = CheckRows(image, rows, {11, 13})).status != HeaderEditStatus::Ok) return check;
      const std::string s = Padded(rows, 11);
      const std::string time = Padded(rows, 13);
      std::string t = s;
      // Row 11 keeps its keyword. Its date is reordered, 'T' and the time characters 11..19 of row
      // 13 follow, and blanks are zero-filled.
      ReorderDate(t, s);
      t[21] = 'T';
      Put(t, 22, time.substr(11, 9));
      ZeroFill(t);
      rows[11] = t;
      break;
    }
    case KeywordRule::Rozhen2018:
      if ((check = CheckRows(image, rows, {24, 66})).status != HeaderEditStatus::Ok) return check;
      // Columns 4..7 become "-OBS", so a keyword field "DATE    " reads "DATE-OBS".
      Put(Padded(rows, 66), 4, "-OBS");
      Put(Padded(rows, 24), 0, "EXPTIME ");
      break;
    case KeywordRule::Rozhen2mSaturation:
      if ((check = CheckRows(image, rows, {5, 6})).status != HeaderEditStatus::Ok) return check;
      // The pixels are made to agree with the new BZERO card. Rows 5 and 6 are replaced whole and
      // stay unpadded.
      image.bzero = 32768.0f;
      rows[5] = "BSCALE  = +1.000000000000e+000";
      rows[6] = "BZERO   = +3.276800000000e+004";
      for (float& v : image.pixels) {
        // A pixel that is not >= 0 gets 65536 added, so -100 becomes 65436. NaN also enters this
        // branch and stays NaN.
        if (!(v >= 0.0f)) v += 65536.0f;
      }
      break;
    case KeywordRule::RozhenDateToDateObs: {
      if ((check = CheckRows(image, rows, {35, 36, 40, 41, 42})).status != HeaderEditStatus::Ok) {
        return check;
      }
      std::string t = Padded(rows, 35);
      Put(t, 4, "-OBS");
      ZeroFill(t);
      rows[35] = t;
      // Columns 4..7 of row 36 are blanked, which leaves only the first four keyword characters.
      // Rows 40..42 are renamed "UNKNOWN " below.
      Put(Padded(rows, 36), 4, "    ");
      for (int r : {40, 41, 42}) Put(Padded(rows, r), 0, "UNKNOWN ");
      break;
    }
    case KeywordRule::DateToDateObs: {
      if ((check = CheckRows(image, rows, {11, 12})).status != HeaderEditStatus::Ok) return check;
      const std::string time = Padded(rows, 12);
      std::string t = Padded(rows, 11);
      // Column 30 takes column 10 of row 12 first. The eight time characters then fill 22..29 and
      // leave column 30 as set.
      t[30] = time[10];
      t[21] = 'T';
      Put(t, 22, time.substr(11, 8));
      rows[11] = t;
      break;
    }
    case KeywordRule::CtkKeywordCorrection:
      if ((check = CheckRows(image, rows, {7, 23})).status != HeaderEditStatus::Ok) return check;
      // The FILTER text is fixed and the OBJECT text comes from the Header window. Either refusal
      // is reported as row 24.
      if (!PutCardInHeader(rows, image.cardCount, 23, "FILTER  = 'R       '") ||
          !PutCardInHeader(rows, image.cardCount, 7, ObjectCard(objectText))) {
        return {HeaderEditStatus::RowBeyondHeader, 24};
      }
      break;
    case KeywordRule::GunmaTime:
      if ((check = CheckRows(image, rows, {37})).status != HeaderEditStatus::Ok) return check;
      // The keyword of row 37 gains "-OBS" at columns 4..7.
      Put(Padded(rows, 37), 4, "-OBS");
      break;
    case KeywordRule::LoianoTime: {
      if ((check = CheckRows(image, rows, {7, 11})).status != HeaderEditStatus::Ok) return check;
      const std::string time = Padded(rows, 11);
      std::string t = Padded(rows, 7);
      // The character at column 21 is moved to 30 before 'T' overwrites it. Characters 33..40 of
      // row 11 then fill 22..29.
      t[30] = t[21];
      t[21] = 'T';
      Put(t, 22, time.substr(33, 8));
      rows[7] = t;
      break;
    }
    case KeywordRule::Uh22TimeCorrection: {
      if ((check = CheckRows(image, rows, {22, 23})).status != HeaderEditStatus::Ok) return check;
      const std::string time = Padded(rows, 23);
      std::string t = Padded(rows, 22);
      // The same layout as DateToDateObs, but on rows 22 and 23, with the time taken from
      // characters 12..19 of row 23.
      t[30] = time[10];
      t[21] = 'T';
      Put(t, 22, time.substr(12, 8));
      rows[22] = t;
      break;
    }
  }
  return {};
}

HeaderEditResult AddObjectCard(std::vector<std::string>& rows, const ViewerImage& image,
                               std::string_view objectText) {
  // Row 19 is checked, not 18, so END still has a row inside the header to move to.
  HeaderEditResult check = CheckRows(image, rows, {kObjectRow + 1});
  if (check.status != HeaderEditStatus::Ok) return check;
  PutCardInHeader(rows, image.cardCount, kObjectRow, ObjectCard(objectText));
  return check;
}

HeaderEditResult AlfoscConvert(std::vector<std::string>& rows, ViewerImage& image) {
  HeaderEditResult result;
  // Refused when either the card count or the held rows fall short of 108; nothing is changed in
  // that case.
  if (image.cardCount < kAlfoscCards || static_cast<int>(rows.size()) < kAlfoscCards) {
    result.status = HeaderEditStatus::HeaderTooShort;
    return result;
  }
  // The header written afterwards is cut to exactly 108 cards.
  image.cardCount = kAlfoscCards;
  rows[2] = "NAXIS   =                    2";
  // %5d right-aligns width and height in a five-character field. A larger number widens the card
  // rather than being cut.
  rows[3] = tellwyn::FormatC("NAXIS1  =                %5d", image.width);
  rows[4] = tellwyn::FormatC("NAXIS2  =                %5d", image.height);
  return result;
}

}  // namespace vantreel
