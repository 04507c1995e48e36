// Small FITS files made byte by byte for the viewer's tests, a scratch
// folder per test, and the external reference checks (astropy, fitsverify).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantreel_test {

// Cards of a simple primary header: SIMPLE, BITPIX, NAXIS, NAXIS1, NAXIS2,
// then `extra` cards, COMMENT cards that put END into the last block, END,
// and blank cards up to `totalCards` (rounded up to a multiple of 36). Each
// card is 80 characters.
std::vector<std::string> MakeHeader(int bitpix, int width, int height,
                                    const std::vector<std::string>& extra = {},
                                    int totalCards = 36);

// One 80-character card from a keyword and a value field text.
std::string Card(const std::string& keyword, const std::string& value);

// Writes the cards followed by the stored values as big-endian elements of
// `bitpix` (16, -16 and 32 from integers, -32 from floats), padded with
// zeros to 2880 unless `cutBytes` > 0, which instead removes that many
// bytes from the end of the pixel data.
void WriteFits(const std::filesystem::path& path, const std::vector<std::string>& cards,
               int bitpix, const std::vector<double>& stored, std::size_t cutBytes = 0);

// A fresh empty folder under the system's temporary folder.
std::filesystem::path ScratchFolder(const std::string& name);

// Whole file as bytes.
std::vector<unsigned char> ReadBytes(const std::filesystem::path& path);

// Runs a command and returns its standard output; `status` receives the
// exit status.
std::string RunCommand(const std::string& command, int& status);

// Pixel values of each file as astropy reads them (scaled with BZERO and
// BSCALE), one vector per file, in the order given; empty vector and
// `ok` false when astropy fails.
std::vector<std::vector<double>> AstropyPixels(const std::vector<std::filesystem::path>& files,
                                               bool& ok);

// Number of errors fitsverify reports for a file (-1 when it did not run).
int FitsverifyErrors(const std::filesystem::path& file, std::string& report);

}  // namespace vantreel_test
