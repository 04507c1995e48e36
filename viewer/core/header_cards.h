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

// A row text as a card: cut at 80 characters, padded with blanks to 80.
std::string PadCard(std::string_view text);

// Row of the first card (among the first `count` rows) whose keyword field
// (the first 8 characters, blank-padded) equals `keyword`; none if absent.
std::optional<int> FindKeywordRow(const std::vector<std::string>& rows, int count,
                                  std::string_view keyword);

// BITPIX values the writer can produce: 16, 32 and -32.
bool IsWritableBitpix(int bitpix);

// The cards "Save" writes from the header rows: row 0, the Save BITPIX card,
// then rows 2 .. cardCount-1; with `shortHeader` row 35 is replaced by the
// END card and cardCount becomes 36. Rows are returned as held (unpadded).
std::vector<std::string> CardsForSave(const std::vector<std::string>& rows, int& cardCount,
                                      int bitpix, bool shortHeader);

// The header change "Save As FITS..." makes before writing: row 1 := the
// Save As BITPIX card; with `shortHeader` cardCount := 36 and row 35 :=
// "END" and 27 blanks. Returns the rows 0 .. cardCount-1 to write.
std::vector<std::string> PrepareRowsForSaveAs(std::vector<std::string>& rows, int& cardCount,
                                              int bitpix, bool shortHeader);

}  // namespace vantreel
