/*
 * UI tests drive a ViewerWindow through the ViewerWindowTest fixture, queuing answers for modal
 * and save dialogs before a command runs and recording message boxes for checking. They cover
 * editing a header card with the line editor, and Save and Save As in three pixel types, with
 * files checked by reloading, fitsverify and astropy. They also cover the short-header option that
 * cuts a 72-card header to 36, refusals on BITPIX 8 and on an unwritable path, and the header
 * window's layout.
 */
#include <QLineEdit>
#include <fstream>
#include <QTableWidget>

#include "viewer/ui/edit_line_dialog.h"
#include "viewer/core/header_cards.h"
#include "viewer/ui/header_window.h"
#include "viewer/tests/ui_test_support.h"
#include "viewer/core/viewer_image.h"

namespace vantreel_test {
namespace {

using vantreel::ViewerWindow;

// A 16-bit 3 x 2 image scaled by BZERO 32768 and BSCALE 2; totalCards sets the header length, 36
// filling one 2880-byte block and 72 filling two.
std::filesystem::path MakeScaledImage(const std::filesystem::path& folder, int totalCards = 36) {
  const auto file = folder / "scaled.fts";
  WriteFits(file,
            MakeHeader(16, 3, 2,
                       {Card("BZERO", "             32768.0"), Card("BSCALE", "                 2.0")},
                       totalCards),
            16, {-32768, -5, 0, 7, 100, 32767});
  return file;
}

std::vector<float> Reload(const std::filesystem::path& file, int* cardCount = nullptr) {
  vantreel::ViewerImage image;
  // The load status is checked without stopping the test, and the card count is reported only when
  // a pointer is given.
  EXPECT_EQ(vantreel::LoadFitsIntoImage(file.string(), {}, image).status, vantreel::LoadStatus::Ok);
  if (cardCount) *cardCount = image.cardCount;
  return image.pixels;
}

std::string CardOfFile(const std::filesystem::path& file, int row) {
  const auto bytes = ReadBytes(file);
  // Card row occupies bytes row * 80 up to row * 80 + 80, so the file must hold at least row + 1
  // cards.
  return std::string(bytes.begin() + row * 80, bytes.begin() + (row + 1) * 80);
}

// Answers the line editor: types `text` and presses Apply, or Cancel.
std::function<int(QDialog&)> TypeLine(const QString& text, bool apply, QString* seen = nullptr) {
  // dynamic_cast on a reference throws std::bad_cast if some other dialog opens; the editor's
  // prefilled text goes to seen before it is replaced, and Accepted stands for Apply, Rejected for
  // Cancel.
  return [=](QDialog& dialog) {
    auto& editor = dynamic_cast<vantreel::EditLineDialog&>(dialog);
    if (seen) *seen = Child<QLineEdit>(editor, "Edit1")->text();
    Child<QLineEdit>(editor, "Edit1")->setText(text);
    return apply ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
}

TEST_F(ViewerWindowTest, LineEditorReplacesOrKeepsTheCard) {
  const auto folder = ScratchFolder("ui-edit");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeScaledImage(folder)});
  vantreel::HeaderWindow& header = *HeaderOf(f);
  // Row 7 holds END, so row 10 is a blank card past it.
  const QString original = header.Card(10);  // a blank card after END
  ASSERT_EQ(header.Card(7).left(3), "END");
  // Selecting row 10 makes the next double click open the editor on that card.
  header.onCellSelected(10, 1);

  QString seen;
  dialogs.modalAnswers.push_back(TypeLine(original, true, &seen));  // Apply without change
  header.onCellDoubleClicked();
  EXPECT_EQ(seen, original);
  EXPECT_EQ(header.Card(10), original);

  dialogs.modalAnswers.push_back(TypeLine("HISTORY x", false));  // Cancel
  header.onCellDoubleClicked();
  EXPECT_EQ(header.Card(10), original);

  dialogs.modalAnswers.push_back(TypeLine("COMMENT", true));  // 7 characters
  header.onCellDoubleClicked();
  // The 7-character entry is kept unpadded in the header window.
  EXPECT_EQ(header.Card(10), "COMMENT");
  EXPECT_EQ(header.SelectedRow(), 10);
  // The editor remains a child of the window after it closes, so its length limit and title can be
  // read.
  EXPECT_EQ(Child<QLineEdit>(Child<vantreel::EditLineDialog>(f, "EditLineForm"), "Edit1")->maxLength(), 80);
  EXPECT_EQ(Child<vantreel::EditLineDialog>(f, "EditLineForm")->windowTitle(), "Edit current line (max 80 characters):");

  // Save pads the shortened card to 80 and writes its own BITPIX card
  f.onSaveTriggered();
  EXPECT_TRUE(dialogs.messages.empty()) << LastMessage().toStdString();
  const auto path = std::filesystem::path(f.Image().path);
  EXPECT_EQ(CardOfFile(path, 10), "COMMENT" + std::string(73, ' '));
  EXPECT_EQ(CardOfFile(path, 1), vantreel::PadCard(vantreel::SaveBitpixCard(16)));
  EXPECT_EQ(header.Card(1).toStdString(), vantreel::PadCard("BITPIX  =                   16"));
  // Raw values times BSCALE 2 plus BZERO 32768: -5 gives 32758, 7 gives 32782, 32767 gives 98302,
  // and -32768 gives -65536 + 32768 = -32768.
  EXPECT_EQ(Reload(path), (std::vector<float>{-32768, 32758, 32768, 32782, 32968, 98302}));
}

// Each Save As command picks its BITPIX, writes the file chosen in the save dialog and makes it
// the image's path, while deletePath stays on the source file and panel 3 shows the new path.
TEST_F(ViewerWindowTest, SaveAsWritesEachPixelTypeAndTheBitpixRow) {
  const auto folder = ScratchFolder("ui-save-as");
  const auto source = MakeScaledImage(folder);
  ViewerWindow& f = MakeWindow();
  OpenFiles({source});
  const std::vector<float> values = f.Image().pixels;
  struct Case {
    void (ViewerWindow::*command)();
    int bitpix;
  };
  const Case cases[] = {{&ViewerWindow::onSaveAs32Triggered, 32},
                        {&ViewerWindow::onSaveAsFloatTriggered, -32},
                        {&ViewerWindow::onSaveAs16Triggered, 16}};
  std::vector<std::filesystem::path> written;
  for (const Case& c : cases) {
    const auto out = folder / ("out" + std::to_string(c.bitpix) + ".FTS");
    written.push_back(out);
    dialogs.saveAnswers.push_back(QString::fromStdString(out.string()));
    (f.*c.command)();
    EXPECT_TRUE(dialogs.messages.empty()) << LastMessage().toStdString();
    EXPECT_EQ(dialogs.lastSaveSuffix, "FTS");
    EXPECT_EQ(f.Image().bitpix, c.bitpix);
    EXPECT_EQ(f.Image().path, out.string());
    EXPECT_EQ(f.Image().deletePath, source.string());
    EXPECT_EQ(f.PanelText(3), QString::fromStdString(out.string()));
    EXPECT_EQ(HeaderOf(f)->Card(1).toStdString(), vantreel::SaveAsBitpixCard(c.bitpix));
    // floats hold the physical values, so they read back like the integers
    EXPECT_EQ(Reload(out), values) << c.bitpix;
    // The file is written in whole 2880-byte blocks.
    EXPECT_EQ(ReadBytes(out).size() % 2880, 0u);
    std::string report;
    EXPECT_EQ(FitsverifyErrors(out, report), 0) << report;
  }
  bool ok = false;
  // astropy reads all three written files, and each must match the values loaded from the source.
  const auto reference = AstropyPixels(written, ok);
  ASSERT_TRUE(ok);
  for (const auto& row : reference) {
    ASSERT_EQ(row.size(), values.size());
    for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i], values[i]);
  }

  // Cancelling the dialog writes nothing but keeps the chosen type.
  f.onSaveAs32Triggered();
  // The cancelled command still leaves BITPIX 32, though the last file written is the 16-bit one.
  EXPECT_EQ(f.Image().bitpix, 32);
  EXPECT_EQ(f.Image().path, written.back().string());
}

TEST_F(ViewerWindowTest, ShortHeaderCutsSeventyTwoCardsToOneBlock) {
  const auto folder = ScratchFolder("ui-short");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeScaledImage(folder, 72)});
  ASSERT_EQ(f.Image().cardCount, 72);
  f.onShortHeaderTriggered();
  EXPECT_TRUE(Action(f, "ShortHeader1")->isChecked());
  const auto out = folder / "short.fts";
  dialogs.saveAnswers.push_back(QString::fromStdString(out.string()));
  f.onSaveAs16Triggered();
  // With the short header on, Save As writes 36 cards with END on row 35; the file is one header
  // block and one data block, which holds the 6 two-byte pixels.
  EXPECT_EQ(f.Image().cardCount, 36);
  EXPECT_EQ(HeaderOf(f)->Card(35).toStdString(), "END" + std::string(27, ' '));
  int cards = 0;
  EXPECT_EQ(Reload(out, &cards).size(), 6u);
  EXPECT_EQ(cards, 36);
  EXPECT_EQ(ReadBytes(out).size(), 2u * 2880);
  std::string report;
  EXPECT_EQ(FitsverifyErrors(out, report), 0) << report;

  // Save with the short header on a 36-card header replaces row 35 by END
  f.onSaveTriggered();
  EXPECT_EQ(CardOfFile(out, 35), vantreel::EndCard());
  // The card count stays 36 after the plain Save.
  EXPECT_EQ(f.Image().cardCount, 36);
}

TEST_F(ViewerWindowTest, SaveRefusesUnknownBitrateAndReportsUnwritableFiles) {
  const auto folder = ScratchFolder("ui-save-fail");
  const auto file = folder / "bytes.fts";
  const auto cards = MakeHeader(8, 2, 2);
  {
    std::ofstream out(file, std::ios::binary);
    for (const auto& c : cards) out << c;
    // One 2880-byte data block of bytes with value 1 follows the BITPIX 8 header.
    out << std::string(2880, '\1');
  }
  const auto before = ReadBytes(file);
  ViewerWindow& f = MakeWindow();
  OpenFiles({file});
  ASSERT_TRUE(f.Image().loaded);
  // Save refuses BITPIX 8 with a message captioned "Message" and leaves the file's bytes as they
  // were.
  f.onSaveTriggered();
  EXPECT_EQ(LastMessage(), "Unable to save file. Unknown bitrate.");
  EXPECT_EQ(dialogs.messages.back().caption, "Message");
  EXPECT_EQ(ReadBytes(file), before);

  // Save As into a folder that does not exist
  dialogs.saveAnswers.push_back(QString::fromStdString((folder / "none" / "x.fts").string()));
  // Row 1 is read before the failed Save As to show that the failure rewrites no BITPIX row.
  const QString row1 = HeaderOf(f)->Card(1);
  f.onSaveAs16Triggered();
  EXPECT_TRUE(LastMessage().startsWith("I/O Error! Unable to open file."));
  EXPECT_EQ(HeaderOf(f)->Card(1), row1);  // header rows unchanged
}

TEST_F(ViewerWindowTest, HeaderWindowShowsAndCloses) {
  const auto folder = ScratchFolder("ui-header");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeScaledImage(folder)});
  f.onHeaderTriggered();
  EXPECT_TRUE(HeaderOf(f)->isVisible());
  EXPECT_EQ(HeaderOf(f)->windowTitle(), "Header");
  EXPECT_EQ(Child<QTableWidget>(HeaderOf(f), "StringGrid1")->columnWidth(0), 30);
  EXPECT_EQ(Child<QTableWidget>(HeaderOf(f), "StringGrid1")->columnWidth(1), 582);
  // 17 * 36 + 5 = 617 pixels: 36 rows at 17 pixels each, plus 5.
  EXPECT_EQ(Child<QTableWidget>(HeaderOf(f), "StringGrid1")->height(), 17 * 36 + 5);
  // Button1 hides the header window.
  Child<QPushButton>(HeaderOf(f), "Button1")->click();
  EXPECT_FALSE(HeaderOf(f)->isVisible());
}

}  // namespace
}  // namespace vantreel_test
