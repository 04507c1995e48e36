// What the FITS writer puts on disk from any header the viewer holds: always
// a valid primary image whose header describes its data (an extension's
// image becomes a primary one, BITPIX replaced where it stands, consistent
// axes, checksums recomputed), and the --batch command line writing each
// file in place. Checked against astropy and fitsverify.
#include <gtest/gtest.h>

#include <fstream>

#include "viewer/core/batch_command.h"
#include "viewer/core/fits_writer.h"
#include "viewer/core/header_cards.h"
#include "viewer/tests/test_fits_files.h"
#include "viewer/core/viewer_image.h"

namespace vantreel {
namespace {

using vantreel_test::Card;
using vantreel_test::MakeHeader;
using vantreel_test::RunCommand;
using vantreel_test::ScratchFolder;
using vantreel_test::WriteFits;

int RunVantreel(const std::vector<std::string>& args, std::string& err) {
  std::ostringstream o, e;
  const auto status = RunBatchCommand(args, o, e);
  err = e.str();
  return status.value_or(-1);
}

// Cards padded to whole blocks as bytes.
std::string Block(const std::vector<std::string>& cards) {
  std::string text;
  for (const auto& c : cards) text += PadCard(c);
  text.resize((text.size() + 2879) / 2880 * 2880, ' ');
  return text;
}

std::string BigEndian16(const std::vector<int>& values) {
  std::string data;
  for (int v : values) {
    data += static_cast<char>((v >> 8) & 0xFF);
    data += static_cast<char>(v & 0xFF);
  }
  data.resize((data.size() + 2879) / 2880 * 2880, '\0');
  return data;
}

// What astropy says of a file: "BITPIX NAXIS1 NAXIS2 SIMPLE checksum-ok" on
// the first line and the primary data on the second.
struct AstropyView {
  bool ok = false;
  std::string header;
  std::vector<double> data;
};

AstropyView AskAstropy(const std::filesystem::path& file) {
  const std::string command =
      std::string(REFERENCE_PYTHON) +
      " -c 'import sys, warnings\n"
      "warnings.simplefilter(\"error\")\n"
      "from astropy.io import fits\n"
      "with fits.open(sys.argv[1], checksum=True) as f:\n"
      "    h = f[0].header\n"
      "    print(h[\"BITPIX\"], h[\"NAXIS1\"], h[\"NAXIS2\"], h[\"SIMPLE\"], len(f))\n"
      "    print(\" \".join(repr(float(x)) for x in f[0].data.astype(\"float64\").ravel()))\n' '" +
      file.string() + "' 2>&1";
  int status = 0;
  const std::string output = RunCommand(command, status);
  AstropyView view;
  view.ok = status == 0;
  std::istringstream lines(output);
  std::getline(lines, view.header);
  std::string data;
  std::getline(lines, data);
  std::istringstream values(data);
  for (double v; values >> v;) view.data.push_back(v);
  if (!view.ok) view.header = output;
  return view;
}

// A data-less primary header followed by an IMAGE extension of 16-bit
// integers: a common layout of camera software.
std::filesystem::path WriteExtensionFile(const std::filesystem::path& folder) {
  const auto file = folder / "extension.fits";
  std::ofstream out(file, std::ios::binary);
  out << Block({"SIMPLE  =                    T", "BITPIX  =                   16",
                "NAXIS   =                    0", "EXTEND  =                    T", "END"});
  out << Block({"XTENSION= 'IMAGE   '", "BITPIX  =                   16",
                "NAXIS   =                    2", "NAXIS1  =                    4",
                "NAXIS2  =                    2", "PCOUNT  =                    0",
                "GCOUNT  =                    1", "OBJECT  = 'M 42    '", "END"});
  out << BigEndian16({8, 100, 2997, 1000, 9, 10, 11, 12});
  return file;
}

TEST(SaveAsFromAnyHeader, ExtensionImageBecomesAPrimaryImage) {
  const auto folder = ScratchFolder("save-as-extension");
  const auto in = WriteExtensionFile(folder);
  const std::vector<double> values = {8, 100, 2997, 1000, 9, 10, 11, 12};
  struct Case {
    std::string bitpix;
    bool shortHeader;
  };
  for (const Case& c : {Case{"-32", false}, Case{"-32", true}, Case{"16", false}, Case{"32", true}}) {
    const auto out = folder / ("out" + c.bitpix + (c.shortHeader ? "s" : "") + ".fits");
    std::vector<std::string> args = {"--save-as", c.bitpix, in.string(), out.string()};
    if (c.shortHeader) args.push_back("--short-header");
    std::string err;
    ASSERT_EQ(RunVantreel(args, err), kExitOk) << err;
    const AstropyView view = AskAstropy(out);
    ASSERT_TRUE(view.ok) << view.header;
    EXPECT_EQ(view.header, c.bitpix + " 4 2 True 1") << out;
    EXPECT_EQ(view.data, values) << out;
    std::string report;
    EXPECT_EQ(vantreel_test::FitsverifyErrors(out, report), 0) << report;
  }
}

// A header the viewer may hold, in one block, over 3 x 2 16-bit pixels.
struct DamagedHeaderCase {
  std::string name;
  std::vector<std::string> header;
  int saveAs;  // 0: "Save" with the file's own type
  // Rows after END that are written as held (as the design writes every
  // row): fitsverify then finds the fill after END not blank.
  bool rowsKeptAfterEnd = false;
};

// Saves the case's file as "Save" (or "Save As") does and reads it back with
// this program's reader, astropy and fitsverify.
void CheckSavedFileIsAPrimaryImage(const std::filesystem::path& folder, const DamagedHeaderCase& c) {
  SCOPED_TRACE(c.name);
  const std::vector<int> stored = {8, 100, 2997, 1000, 9, -10};
  const std::vector<float> values(stored.begin(), stored.end());
  const auto in = folder / (c.name + ".fits");
  {
    std::ofstream out(in, std::ios::binary);
    out << Block(c.header) << BigEndian16(stored);
  }
  ViewerImage image;
  LoadResult loaded = LoadFitsIntoImage(in.string(), LoadOptions{}, image);
  ASSERT_EQ(loaded.status, LoadStatus::Ok);
  ASSERT_EQ(image.pixels, values);
  std::vector<std::string> cards;
  if (c.saveAs == 0) {
    cards = CardsForSave(loaded.cards, image.cardCount, image.bitpix, false);
  } else {
    image.bitpix = c.saveAs;
    cards = PrepareRowsForSaveAs(loaded.cards, image.cardCount, image.bitpix, false);
  }
  const auto out = folder / (c.name + "-saved.fits");
  const WriteResult written = WriteFitsFile(out.string(), cards, image.pixels.data(), image.width, image.height,
                                            image.bitpix, image.bscale, image.bzero);
  ASSERT_EQ(written.status, WriteStatus::Ok) << written.detail;

  ViewerImage back;
  const LoadResult reread = LoadFitsIntoImage(out.string(), LoadOptions{}, back);
  ASSERT_EQ(reread.status, LoadStatus::Ok) << LoadFailureMessage(reread, out.string());
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.bitpix, image.bitpix);
  EXPECT_EQ(back.pixels, values);
  // the primary header's own cards are the ones kept, and no XTENSION
  const auto objectRow = FindKeywordRow(reread.cards, back.cardCount, "OBJECT");
  ASSERT_TRUE(objectRow);
  EXPECT_EQ(reread.cards[*objectRow], PadCard("OBJECT  = 'RT AND  '"));
  EXPECT_FALSE(FindKeywordRow(reread.cards, back.cardCount, "XTENSION"));

  const AstropyView view = AskAstropy(out);
  ASSERT_TRUE(view.ok) << view.header;
  EXPECT_EQ(view.header, std::to_string(image.bitpix) + " 3 2 True 1");
  EXPECT_EQ(view.data, std::vector<double>(stored.begin(), stored.end()));
  std::string report;
  EXPECT_EQ(vantreel_test::FitsverifyErrors(out, report), c.rowsKeptAfterEnd ? 1 : 0) << report;
}

// Headers that a save once turned into files that did not load again or
// were no valid primary image: axes out of order, stray XTENSION cards, a
// lone extension header, cards that the reader still takes after END.
TEST(SaveFromAnyHeader, DamagedHeadersGiveAPrimaryImageThatLoadsAgain) {
  const auto folder = ScratchFolder("save-damaged-header");
  const std::string simple = "SIMPLE  =                    T";
  const std::string bitpix16 = "BITPIX  =                   16";
  const std::string naxis = "NAXIS   =                    2";
  const std::string naxis1 = "NAXIS1  =                    3";
  const std::string naxis2 = "NAXIS2  =                    2";
  const std::string object = "OBJECT  = 'RT AND  '";
  const std::string xtension = "XTENSION= 'IMAGE   '";
  const DamagedHeaderCase cases[] = {
      // the reader takes the last card beginning with NAXIS for whether
      // the header has data: the axes must end with NAXIS2
      {"axes-out-of-order",
       {simple, bitpix16, naxis2, "NAXIS   =                    3", naxis1, "NAXIS3  =                    1",
        object, "END"},
       0},
      // a third axis that is dropped must not leave a garbled axis card last
      {"garbled-axis-card-before-a-third-axis",
       {simple, bitpix16, naxis, naxis1, naxis2, "NAXISA  =                    0", "NAXIS3  =                    1",
        object, "END"},
       0},
      {"xtension-inside-the-primary-header", {simple, bitpix16, naxis, naxis1, naxis2, xtension, object, "END"}, 0},
      // not an extension: the primary header has data, so the header kept
      // is the primary one; the XTENSION card after END is blanked, the
      // other row after END kept
      {"xtension-after-end",
       {simple, bitpix16, naxis, naxis1, naxis2, object, "END", xtension, "OBJECT  = 'M 42'"},
       0,
       true},
      {"lone-extension-header",
       {xtension, bitpix16, naxis, naxis1, naxis2, "PCOUNT  =                    0",
        "GCOUNT  =                    1", object, "END"},
       0},
      // the reader takes the last BITPIX card, even after END: it is blanked
      {"bitpix-after-end-saved-as-floats", {simple, bitpix16, naxis, naxis1, naxis2, object, "END", bitpix16}, -32},
      {"second-bitpix-saved-as-32-bit", {simple, bitpix16, naxis, naxis1, naxis2, bitpix16, object, "END"}, 32},
      // and the last BZERO: the saved header must say the one it took
      // (the card after END is blanked)
      {"bzero-after-end",
       {simple, bitpix16, naxis, naxis1, naxis2, "BZERO   =                32768", object, "END",
        "BZERO   =                    0"},
       0},
  };
  for (const DamagedHeaderCase& c : cases) CheckSavedFileIsAPrimaryImage(folder, c);
}

TEST(SaveAsFromAnyHeader, BitpixIsReplacedWhereItStands) {
  const auto folder = ScratchFolder("save-as-bitpix-row");
  const auto in = folder / "odd.fits";
  {
    std::ofstream out(in, std::ios::binary);
    out << Block({"SIMPLE  =                    T", "NAXIS   =                    2",
                  "BITPIX  =                   16", "NAXIS1  =                    3",
                  "NAXIS2  =                    1", "END"});
    out << BigEndian16({5, -6, 700});
  }
  const auto out = folder / "float.fits";
  std::string err;
  ASSERT_EQ(RunVantreel({"--save-as", "-32", in.string(), out.string()}, err), kExitOk) << err;
  const AstropyView view = AskAstropy(out);
  ASSERT_TRUE(view.ok) << view.header;
  EXPECT_EQ(view.header, "-32 3 1 True 1");
  EXPECT_EQ(view.data, (std::vector<double>{5, -6, 700}));
  const auto bytes = vantreel_test::ReadBytes(out);
  EXPECT_EQ(std::string(bytes.begin() + 80, bytes.begin() + 110), "NAXIS   =                    2");
  EXPECT_EQ(std::string(bytes.begin() + 160, bytes.begin() + 190), "BITPIX  =                  -32");
}

TEST(PrimaryImageCards, AxesMadeConsistentAndMissingCardsAdded) {
  const std::vector<std::string> cards = {"SIMPLE  =                    T", "NAXIS   =                    3",
                                          "NAXIS1  =                    9", "NAXIS3  =                    1",
                                          "BZERO   =                32768", "END"};
  const auto fixed = PrimaryImageCards(cards, -32, 4, 2);
  const std::vector<std::string> expected = {"SIMPLE  =                    T", SaveBitpixCard(-32),
                                             "NAXIS   =                    2", NaxisCard(1, 4),
                                             NaxisCard(2, 2), "BZERO   =                  0.0", "END"};
  EXPECT_EQ(fixed, expected);
  // a header that already describes the image is left as it is
  EXPECT_EQ(PrimaryImageCards(expected, -32, 4, 2), expected);
  EXPECT_EQ(PrimaryImageCards({"SIMPLE  =                    T"}, 16, 1, 1).back(), EndCard());
}

TEST(Checksums, RecomputedOnEverySave) {
  const auto folder = ScratchFolder("checksum");
  const auto in = folder / "sum.fits";
  WriteFits(in, MakeHeader(16, 3, 2, {"CHECKSUM= 'ZZZZZZZZZZZZZZZZ'", "DATASUM = '12'"}), 16,
            {1, 2, 3, 4, 5, 6});
  for (const std::string bitpix : {"16", "-32"}) {
    const auto out = folder / ("out" + bitpix + ".fits");
    std::string err;
    ASSERT_EQ(RunVantreel({"--save-as", bitpix, in.string(), out.string()}, err), kExitOk) << err;
    // astropy turns a checksum mismatch into a warning, made an error here
    const AstropyView view = AskAstropy(out);
    EXPECT_TRUE(view.ok) << view.header;
    std::string report;
    EXPECT_EQ(vantreel_test::FitsverifyErrors(out, report), 0) << report;
    EXPECT_NE(report.find("verification OK"), std::string::npos) << report;  // no warning either
  }
  // the encoding of the convention's own example: a sum of 0 encodes its complement
  EXPECT_EQ(EncodeChecksum(0xFFFFFFFFu), "0000000000000000");
  const unsigned char words[8] = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(OnesComplementSum(words, 8), 1u);  // the carry wraps round
}

TEST(BatchCommandLine, EveryCommandRewritesEachFileInPlace) {
  const auto folder = ScratchFolder("batch-files");
  auto make = [&](const std::string& name, const std::vector<std::string>& extra, int cards) {
    const auto file = folder / name;
    WriteFits(file, MakeHeader(16, 4, 2, extra, cards), 16, {10, 20, 30, 40, 50, 60, 70, 80});
    return file;
  };
  struct Case {
    std::vector<std::string> command;
    int cards;
    std::string header;              // astropy's header summary afterwards
    std::vector<double> data;        // pixels afterwards
  };
  const std::vector<double> same = {10, 20, 30, 40, 50, 60, 70, 80};
  const Case cases[] = {
      {{"add-object=NGC 7000"}, 36, "16 4 2 True 1", same},
      {{"kepcam"}, 72, "16 4 2 True 1", same},
      {{"bin"}, 36, "16 2 1 True 1", {35, 55}},
      {{"tsc", "--object", "SA98"}, 36, "16 2 4 True 1", {10, 50, 20, 60, 30, 70, 40, 80}},
      {{"alfosc"}, 144, "16 4 2 True 1", same},
      {{"gunma-time"}, 72, "16 4 2 True 1", same},
  };
  // a Gunma header: the date in row 37
  std::vector<std::string> gunmaCards(32, "COMMENT");
  gunmaCards.push_back("DATE    = '2009-01-01'");
  for (const Case& c : cases) {
    const auto& extra = c.command[0] == "gunma-time" ? gunmaCards : std::vector<std::string>{};
    const auto a = make("a.fits", extra, c.cards);
    const auto b = make("b.fits", extra, c.cards);
    std::vector<std::string> args = {"--batch"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    args.push_back(a.string());
    args.push_back(b.string());
    std::string err;
    EXPECT_EQ(RunVantreel(args, err), kExitOk) << c.command[0] << ": " << err;
    for (const auto& file : {a, b}) {
      const AstropyView view = AskAstropy(file);
      ASSERT_TRUE(view.ok) << c.command[0] << view.header;
      EXPECT_EQ(view.header, c.header) << c.command[0];
      EXPECT_EQ(view.data, c.data) << c.command[0];
      std::string report;
      EXPECT_EQ(vantreel_test::FitsverifyErrors(file, report), 0) << c.command[0] << report;
    }
    ViewerImage back;
    const LoadResult loaded = LoadFitsIntoImage(a.string(), LoadOptions{}, back);
    ASSERT_EQ(loaded.status, LoadStatus::Ok);
    const std::string& command = c.command[0];
    if (command == "kepcam") {
      EXPECT_EQ(back.cardCount, 36);
    } else if (command == "alfosc") {
      // three blocks kept; the END card they lacked follows them
      ASSERT_GE(loaded.cards.size(), 109u);
      EXPECT_EQ(loaded.cards[108], EndCard());
      EXPECT_EQ(loaded.cards[2], PadCard("NAXIS   =                    2"));
    } else if (command == "gunma-time") {
      EXPECT_EQ(loaded.cards[37], PadCard("DATE-OBS= '2009-01-01'"));
    } else if (command == "tsc") {
      EXPECT_EQ(loaded.cards[18], PadCard("OBJECT  = 'SA98'"));
    } else if (command.rfind("add-object", 0) == 0) {
      EXPECT_EQ(loaded.cards[18], PadCard("OBJECT  = 'NGC 7000'"));
      EXPECT_EQ(loaded.cards[19], EndCard());  // the card is inside the header
    }
  }
}

TEST(BatchCommandLine, RefusedFilesAreLeftUntouchedAndTheExitIsOne) {
  const auto folder = ScratchFolder("batch-refused");
  const auto small = folder / "small.fits";
  const auto large = folder / "large.fits";
  WriteFits(small, MakeHeader(16, 2, 1, {}, 72), 16, {1, 2});
  WriteFits(large, MakeHeader(16, 2, 1, {}, 180), 16, {1, 2});
  const auto before = vantreel_test::ReadBytes(small);
  std::string err;
  EXPECT_EQ(RunVantreel({"--batch", "aristarchos-type1", small.string(), large.string()}, err), kExitFileError);
  EXPECT_NE(err.find(small.string()), std::string::npos) << err;
  EXPECT_EQ(vantreel_test::ReadBytes(small), before);
  ViewerImage back;
  const LoadResult loaded = LoadFitsIntoImage(large.string(), LoadOptions{}, back);
  EXPECT_EQ(loaded.cards[142].substr(0, 7), "HE-DATE");  // the other file was done

  EXPECT_EQ(RunVantreel({"--batch", "alfosc", small.string()}, err), kExitFileError);
  EXPECT_EQ(vantreel_test::ReadBytes(small), before);

  // calibration: masters from files; another size is refused
  const auto dark = folder / "dark.fits";
  const auto flat = folder / "flat.fits";
  WriteFits(dark, MakeHeader(16, 2, 1), 16, {1, 1});
  WriteFits(flat, MakeHeader(-32, 2, 1), -32, {0.5, 2});
  const auto frame = folder / "frame.fits";
  WriteFits(frame, MakeHeader(-32, 2, 1), -32, {11, 21});
  const auto odd = folder / "odd.fits";
  WriteFits(odd, MakeHeader(-32, 3, 1), -32, {1, 2, 3});
  EXPECT_EQ(RunVantreel({"--batch", "calibrate", "--dark", dark.string(), "--flat", flat.string(),
                 frame.string(), odd.string()},
                err),
            kExitFileError);
  EXPECT_NE(err.find(odd.string()), std::string::npos) << err;
  const AstropyView view = AskAstropy(frame);
  EXPECT_EQ(view.data, (std::vector<double>{20, 10}));
  EXPECT_EQ(RunVantreel({"--batch", "calibrate", frame.string()}, err), kExitUsage);
  EXPECT_EQ(RunVantreel({"--batch", "no-such-rule", frame.string()}, err), kExitUsage);
  std::ostringstream help, none;
  RunBatchCommand({"--help"}, help, none);
  for (const char* name : {"popraw", "uh22-time-correction", "add-object=TEXT", "kepcam", "alfosc",
                           "bin", "tsc", "calibrate --dark D --flat F"}) {
    EXPECT_NE(help.str().find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace vantreel
