/*
 * Tests the editing operations on a PhotometryDatabase: deleting a star, removing stars with too
 * few cells, and removing one star's points brighter or fainter than a limit. Cells are stored in
 * star order, each star's block of counts[k] cells following the one before, so every edit must
 * keep counts, stars and cells in step; the Mags helper reads the whole cell sequence to check
 * exactly that. Sporadic removal and point removal report through a RecordingSink, with one
 * message and progress texts in status panel 5.
 */
#include <gtest/gtest.h>

#include "database/core/editing.h"
#include "database/tests/test_support.h"

namespace morvane {
namespace {

using testing::MakeDatabase;
using testing::RecordingSink;

// All cell magnitudes in stored order, so one comparison checks both which cells remain and that
// the blocks stay with their stars.
std::vector<float> Mags(const PhotometryDatabase& db) {
  std::vector<float> out;
  for (const DatabaseCell& c : db.cells) out.push_back(c.mag);
  return out;
}

TEST(MorvaneEditing, DeleteStarMovesLaterStarsAndCells) {
  PhotometryDatabase db = MakeDatabase("V_E", {1, 2, 3},
                                       {{1.0, 0.0, {{0, 10.0f}, {1, 10.1f}}},
                                        {2.0, 0.0, {{0, 11.0f}, {1, 11.1f}, {2, 11.2f}}},
                                        {3.0, 0.0, {{2, 12.0f}}}});
  // Star 1's three cells go with it; star 2 and its single cell move down to index 1.
  DeleteStar(db, 1);
  ASSERT_EQ(db.StarCount(), 2);
  EXPECT_EQ(db.counts, (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(db.stars[1].ra, 3.0);
  EXPECT_EQ(Mags(db), (std::vector<float>{10.0f, 10.1f, 12.0f}));
}

TEST(MorvaneEditing, RemoveSporadicStarsByThreshold) {
  struct Case {
    int threshold;
    int removed;
    std::vector<int32_t> counts;
  };
  // A star is removed when it has fewer cells than the threshold: with counts {1, 3, 1, 2, 1},
  // threshold 2 removes the three single-cell stars and 3 also removes the two-cell one; 0 and 1
  // remove nothing.
  for (const Case& c : {Case{0, 0, {1, 3, 1, 2, 1}}, Case{1, 0, {1, 3, 1, 2, 1}}, Case{2, 3, {3, 2}},
                        Case{3, 4, {3}}, Case{4, 5, {}}}) {
    SCOPED_TRACE(c.threshold);
    PhotometryDatabase db = MakeDatabase("V_E", {1, 2, 3},
                                         {{1.0, 0.0, {{0, 1.0f}}},
                                          {2.0, 0.0, {{0, 2.0f}, {1, 2.1f}, {2, 2.2f}}},
                                          {3.0, 0.0, {{1, 3.0f}}},
                                          {4.0, 0.0, {{0, 4.0f}, {2, 4.2f}}},
                                          {5.0, 0.0, {{2, 5.0f}}}});
    RecordingSink sink;
    EXPECT_EQ(RemoveSporadicStars(db, c.threshold, sink), c.removed);
    EXPECT_EQ(db.counts, c.counts);
    int64_t cells = 0;
    for (int32_t n : c.counts) cells += n;
    EXPECT_EQ(db.CellCount(), cells);
    EXPECT_EQ(db.stars.size(), c.counts.size());
    // Exactly one message reports the count, even when nothing was removed.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].caption, "Message");
    EXPECT_EQ(sink.messages[0].text, std::to_string(c.removed) + " sporadic objects removed.");
    EXPECT_EQ(sink.status[5], "Removing sporadic objects - 100% done.");
  }
}

TEST(MorvaneEditing, SporadicRemovalKeepsTheSurvivorsCellsWithTheirStars) {
  PhotometryDatabase db = MakeDatabase("V_E", {1, 2, 3},
                                       {{1.0, 0.0, {{0, 1.0f}}},
                                        {2.0, 0.0, {{0, 2.0f}, {1, 2.1f}}},
                                        {3.0, 0.0, {{1, 3.0f}}},
                                        {4.0, 0.0, {{0, 4.0f}, {2, 4.2f}}}});
  RecordingSink sink;
  // Stars 0 and 2 have one cell each and are removed; the two-cell stars keep their own cells.
  RemoveSporadicStars(db, 2, sink);
  EXPECT_EQ(Mags(db), (std::vector<float>{2.0f, 2.1f, 4.0f, 4.2f}));
  EXPECT_EQ(db.stars[0].ra, 2.0);
  EXPECT_EQ(db.stars[1].ra, 4.0);
  // Progress before each resumed scan: at start, after removing index 0, after index 1.
  std::vector<std::string> texts;
  for (auto& [panel, text] : sink.statusHistory)
    if (panel == 5) texts.push_back(text);
  // Four progress texts: the first at start, one after each removal as the scan resumes, and the
  // final 100%.
  EXPECT_EQ(texts, (std::vector<std::string>{"Removing sporadic objects - 0% done.",
                                             "Removing sporadic objects - 0% done.",
                                             "Removing sporadic objects - 50% done.",
                                             "Removing sporadic objects - 100% done."}));
}

TEST(MorvaneEditing, RemoveAboveAndBelowWithTheTwoPointRule) {
  struct Case {
    const char* name;
    float limit;
    PointSide side;
    // Block order is kept; removal starts at the front of the block and stops once two points
    // remain.
    std::vector<float> left;  // star 1's magnitudes afterwards
    bool refused;
  };
  // Star 1: 11.0, 12.0, 11.5, 13.0, 12.0 in block order.
  const Case cases[] = {
      {"limit at the brightest: nothing above", 11.0f, PointSide::Above, {11.0f, 12.0f, 11.5f, 13.0f, 12.0f}, false},
      {"above 12 removes the two brighter", 12.0f, PointSide::Above, {12.0f, 13.0f, 12.0f}, false},
      {"below 12 removes the fainter only", 12.0f, PointSide::Below, {11.0f, 12.0f, 11.5f, 12.0f}, false},
      {"below the brightest stops at two", 11.0f, PointSide::Below, {11.0f, 12.0f}, true},
      {"above the faintest stops at two", 13.5f, PointSide::Above, {13.0f, 12.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhotometryDatabase db = MakeDatabase(
        "V_E", {1, 2, 3, 4, 5},
        {{1.0, 0.0, {{0, 9.0f}, {1, 9.1f}}},
         {2.0, 0.0, {{0, 11.0f}, {1, 12.0f}, {2, 11.5f}, {3, 13.0f}, {4, 12.0f}}},
         {3.0, 0.0, {{4, 14.0f}}}});
    RecordingSink sink;
    int removed = RemoveStarPoints(db, 1, c.limit, c.side, sink);
    // The return value is the number of points actually removed, which is fewer than matched when
    // the two-point rule stops it.
    EXPECT_EQ(removed, 5 - static_cast<int>(c.left.size()));
    std::vector<float> mags = Mags(db);
    EXPECT_EQ(std::vector<float>(mags.begin() + 2, mags.end() - 1), c.left);
    EXPECT_EQ(db.counts[1], static_cast<int32_t>(c.left.size()));
    // The first and last cells belong to the neighbouring stars, so their blocks must not move or
    // shrink.
    EXPECT_EQ(mags.front(), 9.0f);
    EXPECT_EQ(mags.back(), 14.0f);
    EXPECT_EQ(sink.HasMessage("Message", "Only two points left. Can't remove them!"), c.refused);
    EXPECT_LE(sink.messages.size(), 1u);
  }
}

TEST(MorvaneEditing, ThreeCellsTwoAboveKeepsTwo) {
  PhotometryDatabase db = MakeDatabase("V_E", {1, 2, 3}, {{1.0, 0.0, {{0, 10.0f}, {1, 10.1f}, {2, 12.0f}}}});
  RecordingSink sink;
  // Both 10.0 and 10.1 are brighter than 11, but after 10.0 goes only two points remain, so 10.1
  // stays; the expected text is the start of the refusal message.
  EXPECT_EQ(RemoveStarPoints(db, 0, 11.0f, PointSide::Above, sink), 1);
  EXPECT_EQ(Mags(db), (std::vector<float>{10.1f, 12.0f}));
  EXPECT_TRUE(sink.HasMessage("Message", "Only two points left."));
}

}  // namespace
}  // namespace morvane
