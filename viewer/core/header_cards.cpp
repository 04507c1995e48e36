#include "viewer/core/header_cards.h"

#include <algorithm>
#include <cstdio>

#include "common/text_format.h"

namespace vantreel {

namespace {
constexpr std::size_t kCard = 80;
constexpr int kShortHeaderCards = 36;
constexpr int kBitpixRow = 1;

std::string Printf(const char* pattern, int value) { return tellwyn::FormatC(pattern, value); }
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

std::string CardKeyword(std::string_view card) {
  std::string keyword(card.substr(0, std::min<std::size_t>(card.size(), 8)));
  while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
  return keyword;
}

std::string CardValue(std::string_view card) {
  if (card.size() < 10 || card.substr(8, 2) != "= ") return {};
  std::string value(card.substr(10));
  if (!value.empty() && value.find('\'') == std::string::npos) {
    const auto slash = value.find('/');
    if (slash != std::string::npos) value.resize(slash);
  }
  const auto first = value.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = value.find_last_not_of(' ');
  return value.substr(first, last - first + 1);
}

namespace {

// Row of the first card with `keyword` before the first END; -1 if none.
int KeywordRowBeforeEnd(const std::vector<std::string>& cards, std::string_view keyword) {
  for (std::size_t r = 0; r < cards.size(); ++r) {
    const std::string k = CardKeyword(cards[r]);
    if (k == keyword) return static_cast<int>(r);
    if (k == "END") break;
  }
  return -1;
}

int EndRow(const std::vector<std::string>& cards) {
  for (std::size_t r = 0; r < cards.size(); ++r) {
    if (CardKeyword(cards[r]) == "END") return static_cast<int>(r);
  }
  return -1;
}

bool IntegerValueIs(const std::string& card, long long wanted) {
  const auto value = tellwyn::ParseInteger(CardValue(card));
  return value && *value == wanted;
}

bool NumberValueIs(const std::string& card, double wanted) {
  std::string text = CardValue(card);
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';  // FITS allows a D exponent
  }
  const auto value = tellwyn::ParseDouble(text);
  return value && *value == wanted;
}

// Replaces the card of `keyword` when its value is not `wanted`, or inserts
// `text` after row `after` when the card is missing. Returns its row.
int SetIntegerCard(std::vector<std::string>& cards, std::string_view keyword, long long wanted,
                   const std::string& text, int after) {
  int row = KeywordRowBeforeEnd(cards, keyword);
  if (row < 0) {
    row = std::min<int>(after + 1, static_cast<int>(cards.size()));
    cards.insert(cards.begin() + row, text);
  } else if (!IntegerValueIs(cards[row], wanted)) {
    cards[row] = text;
  }
  return row;
}

}  // namespace

bool PutCardInHeader(std::vector<std::string>& rows, int cardCount, int row, const std::string& card) {
  const int limit = std::min<int>(cardCount, static_cast<int>(rows.size()));
  if (row < 0 || row >= limit) return false;
  int end = -1;
  for (int r = 0; r < limit; ++r) {
    if (CardKeyword(rows[r]) == "END") {
      end = r;
      break;
    }
  }
  if (end >= 0 && end <= row) {
    if (row + 1 >= limit) return false;
    rows[end] = std::string();  // a blank card inside the header
    rows[row + 1] = EndCard();
  }
  rows[row] = card;
  return true;
}

std::vector<std::string> PrimaryImageCards(std::vector<std::string> cards, int bitpix, int width,
                                           int height) {
  // An image extension after a data-less primary header: its cards become
  // the header of a primary image.
  const int end = EndRow(cards);
  if (end >= 0) {
    for (std::size_t r = end + 1; r < cards.size(); ++r) {
      const std::string k = CardKeyword(cards[r]);
      if (k.empty()) continue;
      if (k == "XTENSION") {
        std::vector<std::string> image;
        image.push_back(PadCard("SIMPLE  =                    T / conforms to FITS standard"));
        for (std::size_t e = r + 1; e < cards.size(); ++e) {
          const std::string ek = CardKeyword(cards[e]);
          if (ek == "PCOUNT" || ek == "GCOUNT") continue;
          image.push_back(cards[e]);
        }
        cards.swap(image);
      }
      break;
    }
  }
  if (EndRow(cards) < 0) cards.push_back(EndCard());

  int row = KeywordRowBeforeEnd(cards, "BITPIX");
  if (row < 0) {
    row = 1;
    cards.insert(cards.begin() + std::min<int>(row, static_cast<int>(cards.size())),
                 SaveBitpixCard(bitpix));
  } else if (!IntegerValueIs(cards[row], bitpix)) {
    cards[row] = SaveBitpixCard(bitpix);
  }
  row = SetIntegerCard(cards, "NAXIS", 2, "NAXIS   =                    2", row);
  row = SetIntegerCard(cards, "NAXIS1", width, NaxisCard(1, width), row);
  SetIntegerCard(cards, "NAXIS2", height, NaxisCard(2, height), row);
  for (int axis = 3; axis <= 999; ++axis) {
    const int extra = KeywordRowBeforeEnd(cards, "NAXIS" + std::to_string(axis));
    if (extra < 0) break;
    cards.erase(cards.begin() + extra);
  }
  if (bitpix == -32) {
    const int zero = KeywordRowBeforeEnd(cards, "BZERO");
    if (zero >= 0 && !NumberValueIs(cards[zero], 0.0)) {
      cards[zero] = "BZERO   =                  0.0";
    }
    const int scale = KeywordRowBeforeEnd(cards, "BSCALE");
    if (scale >= 0 && !NumberValueIs(cards[scale], 1.0)) {
      cards[scale] = "BSCALE  =                  1.0";
    }
  }
  return cards;
}

static std::string RowOrBlank(const std::vector<std::string>& rows, int r) {
  return r < static_cast<int>(rows.size()) ? rows[r] : std::string();
}

namespace {

// Whether the rows hold an image extension after the primary header's END.
bool HoldsExtension(const std::vector<std::string>& rows, int cardCount) {
  const int limit = std::min<int>(cardCount, static_cast<int>(rows.size()));
  bool afterEnd = false;
  for (int r = 0; r < limit; ++r) {
    const std::string k = CardKeyword(rows[r]);
    if (afterEnd && !k.empty()) return k == "XTENSION";
    if (k == "END") afterEnd = true;
  }
  return false;
}

int BitpixRow(const std::vector<std::string>& rows, int cardCount) {
  const auto row = FindKeywordRow(rows, cardCount, "BITPIX");
  return row ? *row : kBitpixRow;
}

}  // namespace

std::vector<std::string> CardsForSave(const std::vector<std::string>& rows, int& cardCount,
                                      int bitpix, bool shortHeader, int width, int height) {
  std::vector<std::string> cards;
  if (cardCount <= 0) return cards;
  std::vector<std::string> source(rows.begin(), rows.begin() + std::min<std::size_t>(rows.size(), cardCount));
  int count = cardCount;
  if (shortHeader && HoldsExtension(source, count)) {
    source = PrimaryImageCards(source, bitpix, width, height);
    count = static_cast<int>(source.size());
    cardCount = count;
  }
  const int bitpixRow = BitpixRow(source, count);
  for (int r = 0; r < count; ++r) {
    if (r == kShortHeaderCards - 1 && shortHeader) {
      cardCount = kShortHeaderCards;
      cards.push_back(EndCard());
      break;
    }
    cards.push_back(r == bitpixRow ? SaveBitpixCard(bitpix) : RowOrBlank(source, r));
  }
  return cards;
}

std::vector<std::string> PrepareRowsForSaveAs(std::vector<std::string>& rows, int& cardCount,
                                              int bitpix, bool shortHeader, int width,
                                              int height) {
  if (shortHeader && HoldsExtension(rows, cardCount)) {
    std::vector<std::string> header(rows.begin(), rows.begin() + std::min<std::size_t>(rows.size(), cardCount));
    rows = PrimaryImageCards(header, bitpix, width, height);
    cardCount = static_cast<int>(rows.size());
  }
  const int bitpixRow = BitpixRow(rows, cardCount);
  if (static_cast<int>(rows.size()) > bitpixRow) rows[bitpixRow] = SaveAsBitpixCard(bitpix);
  if (shortHeader && cardCount >= kShortHeaderCards && rows.size() >= kShortHeaderCards) {
    cardCount = kShortHeaderCards;
    rows[kShortHeaderCards - 1] = "END" + std::string(27, ' ');
  }
  std::vector<std::string> cards;
  for (int r = 0; r < cardCount; ++r) cards.push_back(RowOrBlank(rows, r));
  return cards;
}

}  // namespace vantreel
