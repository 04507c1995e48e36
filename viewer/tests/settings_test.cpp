/*
 * Checks how the viewer window's start state follows the stored settings and when the window
 * writes them back. Each test writes or clears settings through the settings_store functions,
 * builds a window with MakeWindow, and checks the checked menu actions, the window positions and
 * the display factors. The last test works the other way: it closes windows and then reads back
 * what was stored. The fixture clears the settings in SetUp and TearDown, so each test begins from
 * the first-start case.
 */
#include <QSettings>

#include "viewer/ui/display_control_dialog.h"
#include "viewer/ui/image_view.h"
#include "viewer/ui/settings_store.h"
#include "viewer/tests/ui_test_support.h"

namespace vantreel_test {
namespace {

using vantreel::ViewerWindow;

TEST_F(ViewerWindowTest, FirstStartUsesDefaults) {
  EXPECT_FALSE(vantreel::ReadStoredSettings().has_value());
  ViewerWindow& f = MakeWindow();
  EXPECT_EQ(f.pos(), QPoint(0, 0));
  EXPECT_TRUE(Action(f, "Logarytmic1")->isChecked());
  EXPECT_FALSE(Action(f, "Linear1")->isChecked());
  EXPECT_FALSE(Action(f, "Negative1")->isChecked());
  EXPECT_TRUE(Action(f, "N1001")->isChecked());
  EXPECT_FALSE(Action(f, "FlipX1")->isChecked());
  EXPECT_FALSE(Action(f, "FlipY1")->isChecked());
  EXPECT_EQ(f.Display().contrast, 1.0f);
  EXPECT_EQ(f.Display().zoom, 1.0f);
  // With nothing stored, the display control dialog still gets this fixed start position, not (0,
  // 0).
  EXPECT_EQ(DisplayControlOf(f)->pos(), QPoint(591, 104));
}

TEST_F(ViewerWindowTest, StoredValuesSetTheStartState) {
  vantreel::ViewerSettings s;
  s.left = 40;
  s.top = 30;
  // logScale 0 selects Linear1, polarity -1 selects Negative1, and zoom 2.0 selects N2001, as the
  // checks below show.
  s.logScale = 0;
  s.polarity = -1;
  s.alwaysFlipX = 1;
  s.zoom = 2.0;
  s.contrast = 0.5;
  s.displayLeft = 300;
  s.displayTop = 200;
  ASSERT_TRUE(vantreel::WriteStoredSettings(s));
  {
    // the factors are kept as 8-byte binary doubles
    QSettings store("Tellwyn", "Vantreel");
    EXPECT_EQ(store.value("zoomer").toByteArray().size(), 8);
    EXPECT_EQ(store.value("sc").toInt(), 0);
  }
  const auto folder = ScratchFolder("ui-stored");
  const auto file = folder / "a.fts";
  // The rows are 0 10 20 and 30 40 50; alwaysFlipX mirrors each row, so the first pixel becomes
  // 20.
  WriteFits(file, MakeHeader(16, 3, 2), 16, {0, 10, 20, 30, 40, 50});
  ViewerWindow& f = MakeWindow();
  EXPECT_EQ(f.pos(), QPoint(40, 30));
  EXPECT_TRUE(Action(f, "Linear1")->isChecked());
  EXPECT_TRUE(Action(f, "Negative1")->isChecked());
  EXPECT_TRUE(Action(f, "FlipX1")->isChecked());
  EXPECT_FALSE(Action(f, "FlipY1")->isChecked());
  EXPECT_TRUE(Action(f, "N2001")->isChecked());
  EXPECT_EQ(f.Display().contrast, 0.5f);
  EXPECT_EQ(DisplayControlOf(f)->pos(), QPoint(300, 200));
  OpenFiles({file});
  EXPECT_EQ(Child<vantreel::ImageView>(f, "Blat")->size(), QSize(6, 4));  // shown at twice its size
  EXPECT_EQ(f.Image().pixels.front(), 20.0f);  // mirrored at load
  // negative: the largest value is the darkest
  EXPECT_LT(qGray(f.Bitmap().pixel(0, 1)), qGray(f.Bitmap().pixel(2, 1)));
}

TEST_F(ViewerWindowTest, ZoomOtherThanTheFactorsChecksNoItem) {
  vantreel::ViewerSettings s;
  // 1.5 matches none of the seven zoom items checked below.
  s.zoom = 1.5;
  ASSERT_TRUE(vantreel::WriteStoredSettings(s));
  ViewerWindow& f = MakeWindow();
  for (QAction* a : {Action(f, "N251"), Action(f, "N501"), Action(f, "N1001"), Action(f, "N2001"), Action(f, "N3001"), Action(f, "N5001"), Action(f, "N51")}) {
    EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
  }
}

TEST_F(ViewerWindowTest, CloseStoresAndExitDoesNot) {
  {
    ViewerWindow& f = MakeWindow();
    f.move(15, 25);
    f.onZoom300Triggered();
    f.onLinearScaleTriggered();
    f.onNegativeTriggered();
    f.onAlwaysFlipYTriggered();
    // One contrast increase lowers the factor from its default 1.0 to the 0.9 expected below.
    f.onIncreaseContrastTriggered();
    DisplayControlOf(f)->move(111, 222);
    f.close();
  }
  auto stored = vantreel::ReadStoredSettings();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->left, 15);
  EXPECT_EQ(stored->top, 25);
  EXPECT_EQ(stored->zoom, 3.0);
  EXPECT_EQ(stored->logScale, 0);
  EXPECT_EQ(stored->polarity, -1);
  EXPECT_EQ(stored->alwaysFlipY, 1);
  EXPECT_EQ(stored->alwaysFlipX, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(stored->contrast), 0.9f);
  EXPECT_EQ(stored->displayLeft, 111);
  EXPECT_EQ(stored->displayTop, 222);

  ViewerWindow& g = MakeWindow();
  EXPECT_TRUE(Action(g, "N3001")->isChecked());
  g.onZoom50Triggered();
  g.onNegativeTriggered();
  // Exit calls the quitApplication hook that the fixture counts, and it must not store, so the
  // zoom 50 and the negative toggle above never reach the store.
  g.onExitTriggered();
  EXPECT_EQ(quitCalls, 1);
  g.close();  // windows closing after Exit do not store either
  // Destroying the window does not store either, so zoom and polarity still hold the first
  // window's 3.0 and -1.
  window.reset();
  stored = vantreel::ReadStoredSettings();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->zoom, 3.0);
  EXPECT_EQ(stored->polarity, -1);
}

}  // namespace
}  // namespace vantreel_test
