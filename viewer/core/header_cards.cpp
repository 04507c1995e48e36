#include "viewer/core/header_cards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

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

std::string SimpleCard() { return PadCard("SIMPLE  =                    T / conforms to FITS standard"); }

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

int KeywordRowBeforeEnd(const std::vector<std::string>& cards, std::string_view keyword) {
  for (std::size_t r = 0; r < cards.size(); ++r) {
    const std::string k = CardKeyword(cards[r]);
    if (k == keyword) return static_cast<int>(r);
    if (k == "END") break;
  }
  return -1;
}

namespace {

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

namespace {

constexpr std::size_t kCardsPerBlock = 36;

bool BeginsWith(std::string_view card, std::string_view prefix) {
  return card.size() >= prefix.size() && card.compare(0, prefix.size(), prefix) == 0;
}

// Row of the first card with `keyword` after row `after` and before the
// first END; -1 if none.
int KeywordRowAfter(const std::vector<std::string>& cards, std::string_view keyword, int after) {
  for (std::size_t r = 0; r < cards.size(); ++r) {
    const std::string k = CardKeyword(cards[r]);
    if (k == "END") break;
    if (static_cast<int>(r) > after && k == keyword) return static_cast<int>(r);
  }
  return -1;
}

// Inserts `text` at `row` and moves the rows in `kept` that follow it.
void InsertCard(std::vector<std::string>& cards, int row, const std::string& text,
                std::initializer_list<int*> kept) {
  row = std::min<int>(row, static_cast<int>(cards.size()));
  cards.insert(cards.begin() + row, text);
  for (int* k : kept) {
    if (*k >= row) ++*k;
  }
}

// Replaces the integer card at `row` when its value is not `wanted`.
void FixIntegerCard(std::vector<std::string>& cards, int row, long long wanted, const std::string& text) {
  if (!IntegerValueIs(cards[row], wanted)) cards[row] = text;
}

// The value text of a BSCALE or BZERO card: one decimal for whole numbers
// (as "32768.0"), otherwise enough digits to give back the same float.
std::string ScalingValue(float value) {
  if (std::isfinite(value) && std::fabs(value) < 1e15f && value == std::trunc(value)) {
    return tellwyn::FormatC("%20.1f", static_cast<double>(value));
  }
  return tellwyn::FormatC("%20.9G", static_cast<double>(value));
}

// Whether the card's value is `wanted`, read as the reader reads it. Only
// finite values that a float holds exactly count, where reading as a double
// and as a float cannot differ; other values are written anew.
bool FloatValueIs(const std::string& card, float wanted) {
  const auto value = tellwyn::ParseDouble(CardValue(card));
  if (!value || !(std::fabs(*value) <= std::numeric_limits<float>::max())) return false;
  const float narrow = static_cast<float>(*value);
  return static_cast<double>(narrow) == *value && narrow == wanted;
}

}  // namespace

int ExtensionHeaderRow(const std::vector<std::string>& cards) {
  const int end = EndRow(cards);
  if (end < 0) return -1;
  const std::size_t next = (static_cast<std::size_t>(end) / kCardsPerBlock + 1) * kCardsPerBlock;
  if (next >= cards.size() || CardKeyword(cards[next]) != "XTENSION") return -1;
  return static_cast<int>(next);
}

void DescribeScaling(std::vector<std::string>& cards, float bscale, float bzero) {
  // The reader takes the last card that begins with BSCALE or BZERO, so the
  // first of each is the one kept and the others go.
  int scaleRow = KeywordRowBeforeEnd(cards, "BSCALE");
  int zeroRow = KeywordRowBeforeEnd(cards, "BZERO");
  const int end = EndRow(cards);
  std::vector<std::string> kept;
  int newScale = -1, newZero = -1;
  for (int r = 0; r < static_cast<int>(cards.size()); ++r) {
    const bool scaling = BeginsWith(cards[r], "BSCALE") || BeginsWith(cards[r], "BZERO");
    if (r < end && scaling && r != scaleRow && r != zeroRow) continue;
    if (r == scaleRow) newScale = static_cast<int>(kept.size());
    if (r == zeroRow) newZero = static_cast<int>(kept.size());
    kept.push_back(cards[r]);
  }
  cards.swap(kept);
  scaleRow = newScale;
  zeroRow = newZero;
  // Missing cards that the values need follow the axes.
  const int axes = std::max(KeywordRowBeforeEnd(cards, "NAXIS2"), KeywordRowBeforeEnd(cards, "BITPIX"));
  if (scaleRow >= 0 && !FloatValueIs(cards[scaleRow], bscale)) cards[scaleRow] = "BSCALE  = " + ScalingValue(bscale);
  if (zeroRow >= 0 && !FloatValueIs(cards[zeroRow], bzero)) cards[zeroRow] = "BZERO   = " + ScalingValue(bzero);
  if (scaleRow < 0 && bscale != 1.0f) {
    scaleRow = axes + 1;
    InsertCard(cards, scaleRow, "BSCALE  = " + ScalingValue(bscale), {&zeroRow});
  }
  if (zeroRow < 0 && bzero != 0.0f) {
    InsertCard(cards, std::max(axes, scaleRow) + 1, "BZERO   = " + ScalingValue(bzero), {});
  }
}

std::vector<std::string> PrimaryImageCards(std::vector<std::string> cards, int bitpix, int width,
                                           int height) {
  // An image extension after a data-less primary header: its cards become
  // the header of a primary image.
  const int extension = ExtensionHeaderRow(cards);
  if (extension >= 0) {
    std::vector<std::string> image;
    image.push_back(SimpleCard());
    for (std::size_t e = extension + 1; e < cards.size(); ++e) {
      const std::string ek = CardKeyword(cards[e]);
      if (ek == "PCOUNT" || ek == "GCOUNT") continue;
      image.push_back(cards[e]);
    }
    cards.swap(image);
  }
  // Rows after END are written as they are held, except cards that would
  // change how the file is read: the reader takes BITPIX, NAXIS, BSCALE and
  // BZERO cards and counts END cards in the whole block, and a primary
  // header has no XTENSION card. Those are left blank.
  int end = EndRow(cards);
  if (end < 0) {
    cards.push_back(EndCard());
  } else {
    if (PadCard(cards[end]) != EndCard()) cards[end] = EndCard();
    for (std::size_t r = end + 1; r < cards.size(); ++r) {
      const std::string k = CardKeyword(cards[r]);
      if (k == "END" || k == "XTENSION" || BeginsWith(cards[r], "BITPIX") || BeginsWith(cards[r], "NAXIS") ||
          BeginsWith(cards[r], "BSCALE") || BeginsWith(cards[r], "BZERO")) {
        cards[r].clear();
      }
    }
  }
  // A primary header begins with SIMPLE; an XTENSION card there (a lone
  // extension header) becomes it, and the extension's PCOUNT and GCOUNT go.
  if (CardKeyword(cards[0]) == "XTENSION") {
    cards[0] = SimpleCard();
    std::erase_if(cards, [](const std::string& card) {
      const std::string k = CardKeyword(card);
      return k == "PCOUNT" || k == "GCOUNT";
    });
  } else if (CardKeyword(cards[0]) != "SIMPLE") {
    cards.insert(cards.begin(), SimpleCard());
  }

  int bitpixRow = KeywordRowBeforeEnd(cards, "BITPIX");
  if (bitpixRow < 0) {
    bitpixRow = 1;
    InsertCard(cards, bitpixRow, SaveBitpixCard(bitpix), {});
  } else {
    FixIntegerCard(cards, bitpixRow, bitpix, SaveBitpixCard(bitpix));
  }
  // NAXIS, NAXIS1 and NAXIS2 in this order, each kept where it stands when
  // it does. The reader takes the last card beginning with NAXIS for the
  // question whether the primary header has data, so NAXIS2 must be last.
  int naxisRow = KeywordRowBeforeEnd(cards, "NAXIS");
  if (naxisRow < 0) {
    naxisRow = bitpixRow + 1;
    InsertCard(cards, naxisRow, "NAXIS   =                    2", {&bitpixRow});
  } else {
    FixIntegerCard(cards, naxisRow, 2, "NAXIS   =                    2");
  }
  int axis1Row = KeywordRowAfter(cards, "NAXIS1", naxisRow);
  if (axis1Row < 0) {
    axis1Row = naxisRow + 1;
    InsertCard(cards, axis1Row, NaxisCard(1, width), {&bitpixRow});
  } else {
    FixIntegerCard(cards, axis1Row, width, NaxisCard(1, width));
  }
  int axis2Row = KeywordRowAfter(cards, "NAXIS2", axis1Row);
  if (axis2Row < 0) {
    axis2Row = axis1Row + 1;
    InsertCard(cards, axis2Row, NaxisCard(2, height), {&bitpixRow});
  } else {
    FixIntegerCard(cards, axis2Row, height, NaxisCard(2, height));
  }
  // Every other card the reader would take for BITPIX or an axis (further
  // axes, second copies, garbled names beginning so), and a second SIMPLE
  // or a stray XTENSION card, goes.
  end = EndRow(cards);
  std::vector<std::string> kept;
  for (int r = 0; r < static_cast<int>(cards.size()); ++r) {
    if (r > 0 && r < end) {
      const std::string k = CardKeyword(cards[r]);
      if (k == "SIMPLE" || k == "XTENSION") continue;
      if (BeginsWith(cards[r], "BITPIX") && r != bitpixRow) continue;
      if (BeginsWith(cards[r], "NAXIS") && r != naxisRow && r != axis1Row && r != axis2Row) continue;
    }
    kept.push_back(std::move(cards[r]));
  }
  cards.swap(kept);
  // Floats are written as they are.
  if (bitpix == -32) DescribeScaling(cards, 1.0f, 0.0f);
  return cards;
}

static std::string RowOrBlank(const std::vector<std::string>& rows, int r) {
  return r < static_cast<int>(rows.size()) ? rows[r] : std::string();
}

namespace {

// Whether the rows hold an image extension after the primary header's END.
bool HoldsExtension(const std::vector<std::string>& rows, int cardCount) {
  const std::vector<std::string> header(rows.begin(), rows.begin() + std::clamp<int>(cardCount, 0, static_cast<int>(rows.size())));
  return ExtensionHeaderRow(header) >= 0;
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
