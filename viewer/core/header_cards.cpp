#include "header_cards.h"

#include <algorithm>
#include <cstdio>

namespace vantreel {

namespace {
constexpr std::size_t kCard = 80;
constexpr int kShortHeaderCards = 36;
constexpr int kBitpixRow = 1;

std::string Printf(const char* pattern, int value) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}
}  // namespace

std::string SaveBitpixCard(int bitpix) {
  return Printf("BITPIX  = %20d / Number of bits per data pixel", bitpix);
}

std::string SaveAsBitpixCard(int bitpix) { return Printf("BITPIX  = %20d    ", bitpix); }

std::string NaxisCard(int axis, int value) {
  return (axis == 1 ? std::string("NAXIS1  = ") : std::string("NAXIS2  = ")) +
         Printf("%20d", value);
}

std::string EndCard() { return PadCard("END"); }

std::string PadCard(std::string_view text) {
  std::string card(text.substr(0, std::min(text.size(), kCard)));
  card.resize(kCard, ' ');
  return card;
}

std::optional<int> FindKeywordRow(const std::vector<std::string>& rows, int count,
                                  std::string_view keyword) {
  std::string wanted(keyword);
  wanted.resize(8, ' ');
  const int limit = std::min<int>(count, static_cast<int>(rows.size()));
  for (int r = 0; r < limit; ++r) {
    std::string field = rows[r].substr(0, std::min<std::size_t>(rows[r].size(), 8));
    field.resize(8, ' ');
    if (field == wanted) return r;
  }
  return std::nullopt;
}

bool IsWritableBitpix(int bitpix) { return bitpix == 16 || bitpix == 32 || bitpix == -32; }

static std::string RowOrBlank(const std::vector<std::string>& rows, int r) {
  return r < static_cast<int>(rows.size()) ? rows[r] : std::string();
}

std::vector<std::string> CardsForSave(const std::vector<std::string>& rows, int& cardCount,
                                      int bitpix, bool shortHeader) {
  std::vector<std::string> cards;
  if (cardCount <= 0) return cards;
  cards.push_back(RowOrBlank(rows, 0));
  if (cardCount > kBitpixRow) cards.push_back(SaveBitpixCard(bitpix));
  for (int r = 2; r < cardCount; ++r) {
    if (r == kShortHeaderCards - 1 && shortHeader) {
      cardCount = kShortHeaderCards;
      cards.push_back(EndCard());
    } else {
      cards.push_back(RowOrBlank(rows, r));
    }
  }
  return cards;
}

std::vector<std::string> PrepareRowsForSaveAs(std::vector<std::string>& rows, int& cardCount,
                                              int bitpix, bool shortHeader) {
  if (static_cast<int>(rows.size()) > kBitpixRow) rows[kBitpixRow] = SaveAsBitpixCard(bitpix);
  if (shortHeader && cardCount >= kShortHeaderCards && rows.size() >= kShortHeaderCards) {
    cardCount = kShortHeaderCards;
    rows[kShortHeaderCards - 1] = "END" + std::string(27, ' ');
  }
  std::vector<std::string> cards;
  for (int r = 0; r < cardCount; ++r) cards.push_back(RowOrBlank(rows, r));
  return cards;
}

}  // namespace vantreel
