// Header card texts the viewer writes and the rules that turn the header
// rows it holds into the cards of a saved file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantreel {

// "BITPIX  = %20d / Number of bits per data pixel": the card "Save" writes.
std::string SaveBitpixCard(int bitpix);
// "BITPIX  = %20d    ": the card "Save As FITS..." puts into header row 1.
std::string SaveAsBitpixCard(int bitpix);
// "NAXIS1  = %20d" / "NAXIS2  = %20d" with the axis number 1 or 2.
std::string NaxisCard(int axis, int value);
// "END" followed by 77 blanks.
std::string EndCard();
// The SIMPLE = T card that begins a primary header made from an extension.
std::string SimpleCard();

// A row text as a card: cut at 80 characters, padded with blanks to 80.
std::string PadCard(std::string_view text);

// Row of the first card (among the first `count` rows) whose keyword field
// (the first 8 characters, blank-padded) equals `keyword`; none if absent.
std::optional<int> FindKeywordRow(const std::vector<std::string>& rows, int count,
                                  std::string_view keyword);

// BITPIX values the writer can produce: 16, 32 and -32.
bool IsWritableBitpix(int bitpix);

// The cards "Save" writes from the header rows: rows 0 .. cardCount-1 with the
// BITPIX card replaced by the Save BITPIX card where it stands (row 1 when
// the header has none); with `shortHeader` row 35 is replaced by the END
// card and cardCount becomes 36. Rows are returned as held (unpadded). A
// header that holds an image extension after a data-less primary header is
// first turned into the primary header of that image (PrimaryImageCards), so
// the short header keeps the image's own cards.
std::vector<std::string> CardsForSave(const std::vector<std::string>& rows, int& cardCount,
                                      int bitpix, bool shortHeader, int width = 0,
                                      int height = 0);

// The header change "Save As FITS..." makes before writing: the BITPIX row
// (row 1 when there is none) := the Save As BITPIX card; with `shortHeader` cardCount := 36 and row 35 :=
// "END" and 27 blanks. Returns the rows 0 .. cardCount-1 to write.
std::vector<std::string> PrepareRowsForSaveAs(std::vector<std::string>& rows, int& cardCount,
                                              int bitpix, bool shortHeader, int width = 0,
                                              int height = 0);

// Puts `card` into header row `row` (< cardCount). When the header's END
// card stands at or before that row it moves to the row after it (its old
// row becomes a blank card), so the card is part of the header that readers
// see. False (nothing changed) when the row, or the row for END, is not
// part of the header.
bool PutCardInHeader(std::vector<std::string>& rows, int cardCount, int row, const std::string& card);

// Keyword of a card: its first 8 characters without trailing blanks.
std::string CardKeyword(std::string_view card);
// Row of the first card named `keyword` before the first END; -1 if none.
int KeywordRowBeforeEnd(const std::vector<std::string>& cards, std::string_view keyword);
// Value field of a card (after "= ", before a comment), trimmed.
std::string CardValue(std::string_view card);

// Row of the XTENSION card of an image extension that follows a data-less
// primary header in `cards`, as the reader holds them: the first card of
// the block after the one with the primary header's END. -1 when none.
int ExtensionHeaderRow(const std::vector<std::string>& cards);

// The header of a valid primary image of width x height pixels of `bitpix`,
// made from the cards the viewer holds, such that the viewer's reader (which
// takes the last card beginning with BITPIX, NAXIS, BSCALE or BZERO,
// including cards after END in its block) reads back what was written:
// - cards holding a data-less primary header and then an image extension
//   (ExtensionHeaderRow) become the extension's cards with SIMPLE = T in
//   place of XTENSION (and without PCOUNT and GCOUNT);
// - an END card is added when there is none; the cards after END stay,
//   except those the reader would take (cards beginning with BITPIX, NAXIS,
//   BSCALE or BZERO, a further END) and XTENSION cards, which are blanked;
// - the first card is SIMPLE: a lone XTENSION card there becomes SIMPLE = T
//   (PCOUNT and GCOUNT removed), any other first card gets SIMPLE = T
//   before it; further SIMPLE and XTENSION cards are removed;
// - the BITPIX card is replaced where it stands when its value differs
//   (inserted as row 1 when missing);
// - NAXIS, NAXIS1 and NAXIS2 stand in this order, each kept where it stands
//   (replaced when its value differs), inserted after the card before it
//   when missing or out of order;
// - every other card beginning with BITPIX or NAXIS (NAXIS3 and beyond,
//   second copies, garbled names) is removed;
// - with `bitpix` -32 the pixels are written as they are, so the scaling
//   cards are made to say BSCALE 1 and BZERO 0 (DescribeScaling).
// Cards that already describe the image are returned unchanged.
std::vector<std::string> PrimaryImageCards(std::vector<std::string> cards, int bitpix, int width,
                                           int height);

// Makes the header's scaling cards say `bscale` and `bzero`: the first
// BSCALE and BZERO cards before END are kept (their value replaced when it
// differs), every other card beginning with BSCALE or BZERO before END is
// removed, and a missing card is added after NAXIS2 when its value is not
// the default (1 and 0).
void DescribeScaling(std::vector<std::string>& cards, float bscale, float bzero);

}  // namespace vantreel
