/*
 * Drives a ViewerWindow built by the fixture through its slot methods, then checks its menus,
 * actions, status panels, header grid, bitmap and the messages it raises. MakeImage writes small
 * 16-bit FITS files whose pixels all differ, so a read-out value or a first pixel tells which file
 * and position is shown. The fixture's dialogs object records file-dialog titles, filters, save
 * suffixes and message boxes, and supplies queued answers for save and modal dialogs. Slots are
 * called directly and in sequence, so the file index, display range and flags carry from one call
 * to the next within a test.
 */
#include <QImage>
#include <QLabel>
#include <fstream>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>

#include "viewer/ui/viewer_about_box.h"
#include "viewer/ui/display_control_dialog.h"
#include "viewer/core/header_cards.h"
#include "viewer/ui/header_window.h"
#include "viewer/ui/image_view.h"
#include "viewer/tests/ui_test_support.h"

namespace vantreel_test {
namespace {

using vantreel::ViewerWindow;

// A small image whose pixels are all different: value = 10 * index + base.
std::filesystem::path MakeImage(const std::filesystem::path& folder, const std::string& name,
                                int width, int height, int base = 0, int totalCards = 36) {
  // Pixels are numbered row by row, i = y * width + x. For an 8-wide image, pixel (2,1) has i = 10
  // and value 100. With base 5, a 4x3 image holds 5, 15, … 115.
  std::vector<double> values;
  for (int i = 0; i < width * height; ++i) values.push_back(10.0 * i + base);
  const auto file = folder / name;
  WriteFits(file, MakeHeader(16, width, height, {Card("OBJECT", "'SA98    '")}, totalCards), 16,
            values);
  return file;
}

// Without an image, only commands that set a flag or open something are enabled. Commands that act
// on pixels or save them stay off until a load succeeds.
TEST_F(ViewerWindowTest, StartsEmptyWithImageCommandsDisabled) {
  ViewerWindow& f = MakeWindow();
  EXPECT_EQ(f.windowTitle(), "Vantreel");
  EXPECT_FALSE(Menu(f, "View1")->menuAction()->isEnabled());
  EXPECT_FALSE(Menu(f, "SaveAsFITS1")->menuAction()->isEnabled());
  EXPECT_FALSE(Menu(f, "Contrast1")->menuAction()->isEnabled());
  for (QAction* a : {Action(f, "Export1"), Action(f, "Delete1"), Action(f, "Rotateleft1"), Action(f, "Save2")}) {
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  }
  for (QAction* a : {Action(f, "Open1"), Action(f, "SwabBytes1"), Action(f, "ShortHeader1"), Action(f, "Exit1"), Action(f, "FlipX2"), Action(f, "FlipX1"), Action(f, "About1")}) {
    EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  }
  // Byte swapping starts on. SwabBytesTakesEffectAtTheNextLoad relies on this default when it
  // turns swapping off.
  EXPECT_TRUE(Action(f, "SwabBytes1")->isChecked());
  EXPECT_FALSE(Action(f, "ShortHeader1")->isChecked());
  EXPECT_EQ(Child<QLineEdit>(HeaderOf(f), "LabeledEdit1")->text(), "Unknown");
  // No command-line files were given, so the start-up timer is never started.
  EXPECT_FALSE(Child<QTimer>(f, "Timer1")->isActive());
  // Shortcuts of the menu table
  EXPECT_EQ(Action(f, "Open1")->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(Action(f, "Nextfile1")->shortcut(), QKeySequence("Space"));
  EXPECT_EQ(Action(f, "P1")->shortcut(), QKeySequence("Ctrl+Space"));
  EXPECT_EQ(Action(f, "Increase1")->shortcut(), QKeySequence("Ctrl+="));
  EXPECT_EQ(Action(f, "FlipY1")->shortcut(), QKeySequence("Shift+Ctrl+Y"));
  // Commands enabled before an image only change their flags.
  f.onFlipXTriggered();
  f.onNegativeTriggered();
  EXPECT_FALSE(f.Image().loaded);
  EXPECT_EQ(f.Display().polarity, -1);
}

// File a carries 72 header cards and the other two use the default count, so the grid check below
// shows a's header, the first file selected.
TEST_F(ViewerWindowTest, OpenShowsStatusTextsCaptionAndHeaderGrid) {
  const auto folder = ScratchFolder("ui-open");
  const auto a = MakeImage(folder, "a.fts", 4, 3, 0, 72);
  const auto b = MakeImage(folder, "b.fts", 4, 3, 5);
  const auto c = MakeImage(folder, "c.fts", 2, 2, 7);
  ViewerWindow& f = MakeWindow();
  // Panel 1 shows width x height, panel 2 shows the list position as index + 1 over count, and
  // panel 3 shows the path, which also goes into the title after "Vantreel * ".
  OpenFiles({a, b, c});
  EXPECT_EQ(dialogs.lastOpenTitle, "Open FITS file(s)");
  EXPECT_TRUE(dialogs.lastOpenFilter.startsWith("FITS, zipped FITS ("));
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_TRUE(f.Image().loaded);
  EXPECT_EQ(f.PanelText(1), "4x3");
  EXPECT_EQ(f.PanelText(2), "1/3");
  EXPECT_EQ(f.PanelText(3), QString::fromStdString(a.string()));
  EXPECT_EQ(f.windowTitle(), "Vantreel * " + QString::fromStdString(a.string()));
  EXPECT_TRUE(Menu(f, "View1")->menuAction()->isEnabled());
  EXPECT_TRUE(Action(f, "Save2")->isEnabled());
  EXPECT_TRUE(Action(f, "Nextfile1")->isEnabled());
  EXPECT_TRUE(Action(f, "P1")->isEnabled());

  // 72 cards: 72 rows numbered 1..72 and 17 * 72 + 5 pixels of grid
  QTableWidget* grid = Child<QTableWidget>(HeaderOf(f), "StringGrid1");
  // The grid gets one row per card, numbered from 1, and is sized to 17 pixels per row plus 5.
  // With 72 cards that is 17 * 72 + 5 = 1229.
  ASSERT_EQ(grid->rowCount(), 72);
  EXPECT_EQ(grid->height(), 1229);
  EXPECT_EQ(grid->item(0, 0)->text(), "1");
  EXPECT_EQ(grid->item(71, 0)->text(), "72");
  // Each card is held padded to 80 characters. The OBJECT card is at row 5 because MakeHeader puts
  // the extra cards after SIMPLE, BITPIX, NAXIS, NAXIS1 and NAXIS2.
  EXPECT_TRUE(HeaderOf(f)->Card(0).startsWith("SIMPLE  ="));
  EXPECT_EQ(HeaderOf(f)->Card(0).size(), 80);
  EXPECT_TRUE(HeaderOf(f)->Card(5).startsWith("OBJECT  = 'SA98"));

  // the automatic range went into the Display Control edits
  EXPECT_EQ(Child<QLineEdit>(DisplayControlOf(f), "LabeledEdit1")->text(),
            QString::fromStdString(vantreel::FormatRangeValue(f.Display().displayMin)));
  EXPECT_LT(f.Display().displayMin, f.Display().displayMax);
}

// The patterns of the first filter, as a file dialog applies them.
bool FilterMatches(const QString& filter, const QString& fileName) {
  // Only the first filter of a ";;"-separated list is used. The text after the first '(' loses its
  // closing ')' and is split on spaces into wildcard patterns.
  const QString first = filter.section(";;", 0, 0);
  const QString patterns = first.section('(', 1).chopped(1);
  for (const QString& p : patterns.split(' ', Qt::SkipEmptyParts)) {
    // wildcardToRegularExpression anchors the whole name, so "*.fits" rejects "a.fits.gz" and
    // "b.fitsx". No case-insensitive option is set here, so mixed-case names such as "f.zFtS"
    // match only if the patterns themselves cover both cases.
    if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(fileName).hasMatch()) {
      return true;
    }
  }
  return false;
}

TEST_F(ViewerWindowTest, FileFiltersIgnoreCase) {
  ViewerWindow& f = MakeWindow();
  // The dialogs object gives no file names here, so the open is cancelled, but the filter it was
  // offered is still recorded.
  f.onOpenTriggered();  // cancelled: nothing changes
  EXPECT_FALSE(f.Image().loaded);
  EXPECT_EQ(f.Files().count, 0);
  const QString open = dialogs.lastOpenFilter;
  for (const char* name : {"a.fits", "A.FITS", "b.Fit", "c.fts", "d.ZFIT", "e.zip", "f.zFtS"}) {
    EXPECT_TRUE(FilterMatches(open, name)) << name;
  }
  for (const char* name : {"a.txt", "fits", "a.fits.gz", "b.fitsx"}) {
    EXPECT_FALSE(FilterMatches(open, name)) << name;
  }
  // The catch-all filter comes last, so FilterMatches, which reads only the first filter, never
  // sees it, and "a.txt" is rejected.
  EXPECT_TRUE(open.endsWith(";;All files (*)"));
}

TEST_F(ViewerWindowTest, NextAndPreviousWrapAround) {
  const auto folder = ScratchFolder("ui-step");
  const auto a = MakeImage(folder, "a.fts", 3, 2, 1);
  const auto b = MakeImage(folder, "b.fts", 3, 2, 2);
  const auto c = MakeImage(folder, "c.fts", 3, 2, 3);
  ViewerWindow& f = MakeWindow();
  OpenFiles({a, b, c});
  struct Step {
    bool next;
    int index;
    float firstPixel;
  };
  // Each step gives the direction, the expected list index and the first pixel, which equals the
  // file's base. Previous from index 0 wraps to 2 (file c, value 3), and Next from 2 wraps back to
  // 0 (file a, value 1).
  const Step steps[] = {{false, 2, 3}, {true, 0, 1}, {true, 1, 2}, {true, 2, 3}, {true, 0, 1}};
  for (const Step& s : steps) {
    if (s.next) {
      f.onNextFileTriggered();
    } else {
      f.onPreviousFileTriggered();
    }
    EXPECT_EQ(f.Files().index, s.index);
    EXPECT_EQ(f.PanelText(2), QString("%1/3").arg(s.index + 1));
    EXPECT_EQ(f.Image().pixels.front(), s.firstPixel);
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

// With a single file, stepping has nowhere to go, so both step commands are disabled and the
// position reads "1/1".
TEST_F(ViewerWindowTest, OneFileDisablesNextAndPrevious) {
  const auto folder = ScratchFolder("ui-one");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeImage(folder, "a.fts", 2, 2)});
  EXPECT_FALSE(Action(f, "Nextfile1")->isEnabled());
  EXPECT_FALSE(Action(f, "P1")->isEnabled());
  EXPECT_EQ(f.PanelText(2), "1/1");
}

TEST_F(ViewerWindowTest, DeletedFileStaysInListAndStepsBackToMessage) {
  const auto folder = ScratchFolder("ui-delete");
  const auto a = MakeImage(folder, "a.fts", 3, 2, 1);
  const auto b = MakeImage(folder, "b.fts", 2, 2, 2);
  ViewerWindow& f = MakeWindow();
  OpenFiles({a, b});
  // Deleting removes the file from disk but leaves its entry in the list and keeps the loaded
  // pixels on screen.
  f.onDeleteTriggered();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].caption, "Message");
  EXPECT_EQ(dialogs.messages[0].text, "     File deleted.     ");
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(f.Image().pixels.front(), 1.0f);  // the image shown is kept
  EXPECT_EQ(f.Files().count, 2);

  f.onNextFileTriggered();
  EXPECT_EQ(f.PanelText(3), QString::fromStdString(b.string()));
  const auto rowsOfB = HeaderOf(f)->Cards();
  // Next from index 1 wraps to the deleted entry at 0. The load fails, so the index now points at
  // a, while the image, panels, title and header rows all remain b's.
  f.onNextFileTriggered();  // back onto the deleted file
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].caption, "Message");
  EXPECT_TRUE(dialogs.messages[1].text.startsWith("I/O Error! Unable to open file."));
  EXPECT_TRUE(dialogs.messages[1].text.contains(QString::fromStdString(a.string())));
  EXPECT_EQ(f.Files().index, 0);
  EXPECT_EQ(f.Image().pixels.front(), 2.0f);
  EXPECT_EQ(f.PanelText(1), "2x2");
  EXPECT_EQ(f.PanelText(3), QString::fromStdString(b.string()));
  EXPECT_EQ(f.windowTitle(), "Vantreel * " + QString::fromStdString(b.string()));
  EXPECT_EQ(HeaderOf(f)->Cards(), rowsOfB);

  // b is still the current file: deleting it works once, then fails
  f.onDeleteTriggered();
  EXPECT_EQ(LastMessage(), "     File deleted.     ");
  f.onDeleteTriggered();
  EXPECT_EQ(LastMessage(), "Unable to delete file.");
}

TEST_F(ViewerWindowTest, UnreadableFilesKeepThePreviousImage) {
  const auto folder = ScratchFolder("ui-unreadable");
  const auto good = MakeImage(folder, "good.fts", 3, 2, 4);
  const auto text = folder / "readme.FITS";
  // The name ends in ".FITS", so it passes the filter by name, but its content is plain text and
  // fails to load.
  std::ofstream(text) << "this is text\n";
  const auto cut = folder / "cut.fts";
  // This file declares 2500 16-bit pixels, but its data end early. The reader gets 2450 of them,
  // 50 pixels or 100 bytes short.
  WriteFits(cut, MakeHeader(16, 50, 50), 16, std::vector<double>(2500, 1.0), 100);
  ViewerWindow& f = MakeWindow();
  OpenFiles({good, text, cut});
  // copy() makes a deep copy, so the comparison below is not affected if the window later changes
  // its own bitmap.
  const QImage before = f.Bitmap().copy();
  // A failed load raises an I/O message and leaves the previous image, path, bitmap and header
  // grid exactly as they were.
  f.onNextFileTriggered();
  EXPECT_TRUE(LastMessage().startsWith("I/O Error! Unable to open file."));
  EXPECT_EQ(f.Image().width, 3);
  EXPECT_EQ(f.Image().pixels.front(), 4.0f);
  EXPECT_EQ(f.PanelText(3), QString::fromStdString(good.string()));
  EXPECT_EQ(f.Bitmap(), before);
  EXPECT_EQ(HeaderOf(f)->RowCount(), 36);

  // A frame whose data end early is shown, the missing pixels 0, and said so.
  const std::size_t messages = dialogs.messages.size();
  f.onNextFileTriggered();
  // No message box is raised for a truncated frame. Panel 3 reports the shortfall in place of the
  // path.
  EXPECT_EQ(dialogs.messages.size(), messages);
  EXPECT_EQ(f.Image().width, 50);
  // Pixel 2449 is the last one read, and 2450 is the first one filled with zero.
  EXPECT_EQ(f.Image().pixels[2449], 1.0f);
  EXPECT_EQ(f.Image().pixels[2450], 0.0f);
  EXPECT_EQ(f.Image().pixels.back(), 0.0f);
  EXPECT_EQ(f.PanelText(3), "truncated: 2450 of 2500 pixels");
  EXPECT_EQ(HeaderOf(f)->RowCount(), 36);
}

// If the very first file cannot be loaded, no image ever exists, so the image commands enabled by
// a successful load stay off.
TEST_F(ViewerWindowTest, OpeningAnUnreadableFirstFileLeavesCommandsDisabled) {
  const auto folder = ScratchFolder("ui-first-bad");
  const auto text = folder / "notes.fts";
  std::ofstream(text) << "x";
  ViewerWindow& f = MakeWindow();
  OpenFiles({text});
  EXPECT_TRUE(LastMessage().startsWith("I/O Error! Unable to open file."));
  EXPECT_FALSE(f.Image().loaded);
  EXPECT_FALSE(Action(f, "Save2")->isEnabled());
}

TEST_F(ViewerWindowTest, ZoomAndReadOut) {
  const auto folder = ScratchFolder("ui-zoom");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeImage(folder, "a.fts", 8, 6)});  // pixel (x, y) = 10 * (8y + x)
  // At 200% the 8x6 image is shown as a 16x12 view. Zoom actions form an exclusive checked group,
  // so only one is checked at a time.
  f.onZoom200Triggered();
  EXPECT_TRUE(Action(f, "N2001")->isChecked());
  EXPECT_FALSE(Action(f, "N1001")->isChecked());
  EXPECT_EQ(Child<vantreel::ImageView>(f, "Blat")->size(), QSize(16, 12));
  // Mouse positions are divided by the zoom factor. At 200%, (1,1) maps to pixel (0,0), value 0,
  // and (5,3) maps to (2,1), value 10 * (8 + 2) = 100.
  f.onPictureMouseMoved(1, 1);
  EXPECT_EQ(f.PanelText(0), "XY:(0,0) Val: 0.0000");
  f.onPictureMouseMoved(5, 3);
  EXPECT_EQ(f.PanelText(0), "XY:(2,1) Val: 100.0000");
  f.onZoom50Triggered();
  EXPECT_EQ(Child<vantreel::ImageView>(f, "Blat")->size(), QSize(4, 3));
  // At 50% positions are doubled: (3,2) maps to (6,4), value 10 * (8 * 4 + 6) = 380, and those
  // image coordinates are stored as mouseX and mouseY.
  f.onPictureMouseMoved(3, 2);
  EXPECT_EQ(f.PanelText(0), "XY:(6,4) Val: 380.0000");
  EXPECT_EQ(f.Display().mouseX, 6.0f);
  EXPECT_EQ(f.Display().mouseY, 4.0f);
  f.onZoom500Triggered();
  EXPECT_TRUE(Action(f, "N51")->isChecked());
  f.onZoom25Triggered();
  EXPECT_FALSE(Action(f, "N51")->isChecked());  // 500% is one of the group like the others
  // At 25% the view is 8 / 4 = 2 wide and 6 / 4 = 1.5 high, which is shown as 1, so the fraction
  // is dropped.
  EXPECT_EQ(Child<vantreel::ImageView>(f, "Blat")->size(), QSize(2, 1));
}

// The control paints the exposed part from the bitmap at image resolution:
// each screen pixel shows the bitmap pixel under it.
TEST_F(ViewerWindowTest, PaintShowsBitmapPixelsAtZoom) {
  const auto folder = ScratchFolder("ui-paint");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeImage(folder, "a.fts", 20, 10)});
  f.onLinearScaleTriggered();
  f.onZoom300Triggered();
  // At 300% the 20x10 bitmap fills 60x30. The grab is converted to RGB32 so that its pixels can be
  // compared as grays with the bitmap.
  const QImage screen = Child<vantreel::ImageView>(f, "Blat")->grab(QRect(0, 0, 60, 30)).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(screen.size(), QSize(60, 30));
  int mismatches = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 60; ++x) {
      // Screen pixel (x, y) must show bitmap pixel (x / 3, y / 3) using integer division. Any
      // other sampling would count as a mismatch.
      if (qGray(screen.pixel(x, y)) != qGray(f.Bitmap().pixel(x / 3, y / 3))) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
  // and a part away from the origin
  const QImage part = Child<vantreel::ImageView>(f, "Blat")->grab(QRect(31, 14, 9, 6)).toImage();
  EXPECT_EQ(qGray(part.pixel(0, 0)), qGray(f.Bitmap().pixel(10, 4)));
  EXPECT_EQ(qGray(part.pixel(8, 5)), qGray(f.Bitmap().pixel(13, 6)));
}

TEST_F(ViewerWindowTest, ContrastStepsAndLimits) {
  const auto folder = ScratchFolder("ui-contrast");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeImage(folder, "a.fts", 4, 4)});
  // Contrast starts at 1.0 and moves by 0.1 per step. Nine increases reach the limit of 0.1, and
  // the tenth is refused with a message.
  for (int i = 0; i < 9; ++i) f.onIncreaseContrastTriggered();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_NEAR(f.Display().contrast, 0.1f, 1e-5);
  f.onIncreaseContrastTriggered();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Max contrast achieved.");
  EXPECT_EQ(dialogs.messages[0].caption, "Message");
  f.onDefaultContrastTriggered();
  EXPECT_EQ(f.Display().contrast, 1.0f);
  // Ninety decreases take contrast from 1.0 to 10.0. The next one is refused and the value stays
  // at 10.
  for (int i = 0; i < 90; ++i) f.onDecreaseContrastTriggered();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  f.onDecreaseContrastTriggered();
  EXPECT_EQ(LastMessage(), "Min contrast achieved.");
  EXPECT_NEAR(f.Display().contrast, 10.0f, 1e-4);
}

TEST_F(ViewerWindowTest, ScaleAndPolarityChangeThePicture) {
  const auto folder = ScratchFolder("ui-scale");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeImage(folder, "a.fts", 4, 4)});
  f.onLinearScaleTriggered();
  EXPECT_TRUE(Action(f, "Linear1")->isChecked());
  EXPECT_FALSE(Action(f, "Logarytmic1")->isChecked());
  // In a linear scale, pixel (0,0) holds 0, the smallest value, so it maps to the dark end.
  const QRgb dark = f.Bitmap().pixel(0, 0);  // the smallest value
  f.onNegativeTriggered();
  EXPECT_TRUE(Action(f, "Negative1")->isChecked());
  // Negative inverts each gray as 255 - g. Toggling it off restores the exact original pixel.
  EXPECT_EQ(qGray(f.Bitmap().pixel(0, 0)), 255 - qGray(dark));
  f.onNegativeTriggered();
  EXPECT_FALSE(Action(f, "Negative1")->isChecked());
  EXPECT_EQ(f.Bitmap().pixel(0, 0), dark);
  f.onLogScaleTriggered();
  EXPECT_TRUE(Action(f, "Logarytmic1")->isChecked());
  EXPECT_EQ(f.Display().logScale, 1);
}

TEST_F(ViewerWindowTest, RotateLeftRewritesAxisCardsAndTwoTurnsEqualBothFlips) {
  const auto folder = ScratchFolder("ui-rotate");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeImage(folder, "a.fts", 5, 3)});
  const std::vector<float> original = f.Image().pixels;
  // A left turn swaps width and height (5x3 becomes 3x5), rewrites the NAXIS1 and NAXIS2 cards at
  // rows 3 and 4, and rebuilds the bitmap at the new size.
  f.onRotateLeftTriggered();
  EXPECT_EQ(f.Image().width, 3);
  EXPECT_EQ(f.Image().height, 5);
  EXPECT_EQ(f.PanelText(1), "3x5");
  EXPECT_EQ(HeaderOf(f)->Card(3), QString::fromStdString(vantreel::NaxisCard(1, 3)));
  EXPECT_EQ(HeaderOf(f)->Card(4), QString::fromStdString(vantreel::NaxisCard(2, 5)));
  EXPECT_EQ(f.Bitmap().size(), QSize(3, 5));
  // Two left turns make a half turn, which equals flipping in both X and Y. Flipping both again
  // must return the original pixels.
  f.onRotateLeftTriggered();
  std::vector<float> flipped = original;
  vantreel::FlipImageX(flipped.data(), 5, 3);
  vantreel::FlipImageY(flipped.data(), 5, 3);
  EXPECT_EQ(f.Image().pixels, flipped);
  f.onFlipXTriggered();
  f.onFlipYTriggered();
  EXPECT_EQ(f.Image().pixels, original);
}

TEST_F(ViewerWindowTest, AlwaysFlipMirrorsNowAndEveryLaterLoad) {
  const auto folder = ScratchFolder("ui-always");
  const auto a = MakeImage(folder, "a.fts", 3, 1, 1);  // 1 11 21
  const auto b = MakeImage(folder, "b.fts", 3, 1, 2);  // 2 12 22
  ViewerWindow& f = MakeWindow();
  OpenFiles({a, b});
  // Always-flip mirrors the image already shown (1 11 21 becomes 21 11 1) and also every image
  // loaded afterwards.
  f.onAlwaysFlipXTriggered();
  EXPECT_TRUE(Action(f, "FlipX1")->isChecked());
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{21, 11, 1}));
  f.onNextFileTriggered();
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{22, 12, 2}));
  EXPECT_EQ(f.PanelText(1), "3x1");
  // Turning it off mirrors the current image back at once. The next load, which wraps to a, comes
  // in unflipped.
  f.onAlwaysFlipXTriggered();
  EXPECT_FALSE(Action(f, "FlipX1")->isChecked());
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{2, 12, 22}));
  f.onNextFileTriggered();
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{1, 11, 21}));
}

TEST_F(ViewerWindowTest, SwabBytesTakesEffectAtTheNextLoad) {
  const auto folder = ScratchFolder("ui-swab");
  const auto a = folder / "a.fts";
  // The stored 16-bit values are 1 and 2, and with swapping on they read back unchanged.
  WriteFits(a, MakeHeader(16, 2, 1), 16, {1, 2});
  ViewerWindow& f = MakeWindow();
  OpenFiles({a});
  // Changing the flag does not reload. Only the next open reads the bytes unswapped, giving 0x0100
  // = 256 and 0x0200 = 512.
  f.onSwabBytesTriggered();
  EXPECT_FALSE(Action(f, "SwabBytes1")->isChecked());
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{1, 2}));
  OpenFiles({a});
  EXPECT_EQ(f.Image().pixels, (std::vector<float>{256, 512}));
}

TEST_F(ViewerWindowTest, DisplayControlApplyAndRestore) {
  const auto folder = ScratchFolder("ui-display");
  ViewerWindow& f = MakeWindow();
  // A 4x4 image holds 10 * i for i from 0 to 15, which gives values 0 to 150.
  OpenFiles({MakeImage(folder, "a.fts", 4, 4)});  // values 0..150
  const float autoMin = f.Display().displayMin;
  const float autoMax = f.Display().displayMax;
  f.onLinearScaleTriggered();
  Child<QLineEdit>(DisplayControlOf(f), "LabeledEdit1")->setText("0");
  Child<QLineEdit>(DisplayControlOf(f), "LabeledEdit2")->setText("100");
  Child<QPushButton>(DisplayControlOf(f), "BitBtn1")->click();
  EXPECT_EQ(f.Display().displayMin, 0.0f);
  EXPECT_EQ(f.Display().displayMax, 100.0f);
  // With the range 0..100, pixel (1,1) holds 50, and 50 / 100 * 255 = 127.5 is shown as 127. The
  // value 150 lies above the range and is clipped to 255.
  EXPECT_EQ(qGray(f.Bitmap().pixel(1, 1)), 127);  // value 50
  EXPECT_EQ(qGray(f.Bitmap().pixel(3, 3)), 255);  // value 150

  // Text that is not a number brings up a message quoting it and is not applied: the range and
  // bitmap keep their last values.
  Child<QLineEdit>(DisplayControlOf(f), "LabeledEdit2")->setText("abc");
  Child<QPushButton>(DisplayControlOf(f), "BitBtn1")->click();
  EXPECT_TRUE(LastMessage().contains("abc"));
  EXPECT_EQ(f.Display().displayMax, 100.0f);
  EXPECT_EQ(qGray(f.Bitmap().pixel(1, 1)), 127);

  // The second button restores the automatic range computed at load and writes it back into the
  // edits.
  Child<QPushButton>(DisplayControlOf(f), "BitBtn2")->click();
  EXPECT_EQ(f.Display().displayMin, autoMin);
  EXPECT_EQ(f.Display().displayMax, autoMax);
  EXPECT_EQ(Child<QLineEdit>(DisplayControlOf(f), "LabeledEdit2")->text(),
            QString::fromStdString(vantreel::FormatRangeValue(autoMax)));
  f.onDisplayControlTriggered();
  EXPECT_TRUE(DisplayControlOf(f)->isVisible());
  EXPECT_EQ(DisplayControlOf(f)->windowTitle(), "Display Control");
}

TEST_F(ViewerWindowTest, ExportWritesBitmapOrPngByName) {
  const auto folder = ScratchFolder("ui-export");
  ViewerWindow& f = MakeWindow();
  OpenFiles({MakeImage(folder, "a.fts", 7, 5)});
  const QString bmp = QString::fromStdString((folder / "pic.bmp").string());
  const QString png = QString::fromStdString((folder / "pic.png").string());
  // The two queued answers are used one per export, so the first call writes the .bmp and the
  // second the .png.
  dialogs.saveAnswers = {bmp, png};
  f.onExportTriggered();
  f.onExportTriggered();
  // The suffix offered by the save dialog is "bmp", yet the second file is written as PNG, so the
  // format follows the name chosen.
  EXPECT_EQ(dialogs.lastSaveSuffix, "bmp");
  for (const auto& [name, format] : {std::pair{bmp, QByteArray("bmp")}, std::pair{png, QByteArray("png")}}) {
    QImageReader reader(name);
    EXPECT_EQ(reader.format(), format);
    const QImage read = reader.read();
    ASSERT_EQ(read.size(), QSize(7, 5));
    // Both exported files must keep the bitmap's size and its corner grays.
    EXPECT_EQ(qGray(read.pixel(6, 4)), qGray(f.Bitmap().pixel(6, 4)));
    EXPECT_EQ(qGray(read.pixel(0, 0)), qGray(f.Bitmap().pixel(0, 0)));
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ViewerWindowTest, AboutBoxIsModalThroughTheDialogs) {
  ViewerWindow& f = MakeWindow();
  QStringList texts;
  // The queued callback stands in for the modal loop: it receives the dialog, collects its label
  // texts and returns Accepted without waiting.
  dialogs.modalAnswers.push_back([&texts](QDialog& d) {
    for (QLabel* l : d.findChildren<QLabel*>()) texts << l->text();
    return int(QDialog::Accepted);
  });
  f.onAboutTriggered();
  EXPECT_EQ(dialogs.modalCount, 1);
  EXPECT_TRUE(texts.contains("Vantreel"));
  EXPECT_TRUE(texts.contains("Version 1.3"));
  EXPECT_TRUE(texts.contains("FITS image viewer for Windows"));
}

TEST_F(ViewerWindowTest, CommandLineStartLoadsOnTheTimer) {
  const auto folder = ScratchFolder("ui-cmdline");
  const auto a = MakeImage(folder, "a.fts", 4, 2, 3);
  // A path given at start-up is not loaded at once. The window sets the CommandLine flag and
  // starts a 400 ms timer.
  ViewerWindow& f = MakeWindow({QString::fromStdString(a.string())});
  EXPECT_TRUE(Child<QTimer>(f, "Timer1")->isActive());
  EXPECT_EQ(Child<QTimer>(f, "Timer1")->interval(), 400);
  EXPECT_TRUE(f.CommandLine());
  EXPECT_FALSE(f.Image().loaded);
  // Calling the timer slot directly stands in for its timeout. It stops the timer, clears the flag
  // and loads the file, so the image commands become enabled.
  f.onCommandLineTimer();
  EXPECT_FALSE(Child<QTimer>(f, "Timer1")->isActive());
  EXPECT_FALSE(f.CommandLine());
  ASSERT_TRUE(f.Image().loaded);
  EXPECT_EQ(f.Image().pixels.front(), 3.0f);
  EXPECT_EQ(f.PanelText(2), "1/1");
  EXPECT_TRUE(Action(f, "Save2")->isEnabled());
  EXPECT_FALSE(Action(f, "Nextfile1")->isEnabled());
}

TEST_F(ViewerWindowTest, SeveralCommandLineArgumentsFillTheFileList) {
  const auto folder = ScratchFolder("ui-several-arguments");
  const auto a = MakeImage(folder, "a.fts", 3, 2, 4);
  const auto b = MakeImage(folder, "b.fts", 5, 4, 9);
  ViewerWindow& f = MakeWindow({QString::fromStdString(a.string()), QString::fromStdString(b.string())});
  EXPECT_TRUE(Child<QTimer>(f, "Timer1")->isActive());
  // All the arguments fill the file list before the timer fires, so stepping with Next is
  // available as soon as the first file is shown.
  EXPECT_EQ(f.Files().count, 2);
  f.onCommandLineTimer();
  EXPECT_TRUE(dialogs.messages.empty()) << LastMessage().toStdString();
  EXPECT_EQ(f.Image().width, 3);
  EXPECT_EQ(f.PanelText(2), "1/2");
  EXPECT_TRUE(Action(f, "Nextfile1")->isEnabled());
  f.onNextFileTriggered();
  EXPECT_EQ(f.Image().width, 5);
  EXPECT_EQ(f.PanelText(2), "2/2");
}

}  // namespace
}  // namespace vantreel_test
