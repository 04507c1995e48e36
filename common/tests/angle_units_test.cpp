#include "common/angle_units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The reciprocal pairs agree to the last bit, so converting with one and
// back with the other is what the stored values were computed with.
TEST(AngleUnits, FactorsAreReciprocalPairs) {
  EXPECT_EQ(tellwyn::kDegreesPerRadianAstrometric, 1.0 / tellwyn::kRadiansPerDegreeAstrometric);
  EXPECT_EQ(tellwyn::kRadiansPerDegree, tellwyn::kPi / 180.0);
  EXPECT_EQ(tellwyn::kDegreesPerRadian, 180.0 / tellwyn::kPi);
  EXPECT_EQ(tellwyn::kPi, std::acos(-1.0));
  // The shorter factors differ from the exact one in the digits that show
  // in the written files.
  EXPECT_NE(tellwyn::kRadiansPerDegreeAstrometric, tellwyn::kRadiansPerDegree);
  EXPECT_NE(tellwyn::kRadiansPerDegreeForHeliocentric, tellwyn::kRadiansPerDegree);
  EXPECT_NEAR(tellwyn::kRadiansPerDegreeForFieldCatalogue, tellwyn::kRadiansPerDegree, 1e-7);
  EXPECT_NEAR(tellwyn::kPiForPrecession, tellwyn::kPi, 1e-9);
  EXPECT_NEAR(tellwyn::kArcsecondsPerRadianForPrecession, 3600.0 * tellwyn::kDegreesPerRadian, 0.01);
}

TEST(PositionInRadians, TakesRaInHoursAndDecInDegreesWithTheGivenFactor) {
  const struct {
    double raHours, decDegrees, factor;
  } cases[] = {
      {0.0, 0.0, tellwyn::kRadiansPerDegree},
      {12.0, -90.0, tellwyn::kRadiansPerDegree},
      {23.193, 53.0398, tellwyn::kRadiansPerDegreeAstrometric},
      {6.5, -33.25, tellwyn::kRadiansPerDegreeAstrometric},
  };
  for (const auto& c : cases) {
    const tellwyn::RadianPosition p = tellwyn::PositionInRadians(c.raHours, c.decDegrees, c.factor);
    // Bit for bit the product the callers formed before, in the same order.
    EXPECT_EQ(p.ra, c.raHours * 15.0 * c.factor) << c.raHours;
    EXPECT_EQ(p.dec, c.decDegrees * c.factor) << c.decDegrees;
  }
  const tellwyn::RadianPosition half = tellwyn::PositionInRadians(12.0, 90.0);
  EXPECT_DOUBLE_EQ(half.ra, tellwyn::kPi);
  EXPECT_DOUBLE_EQ(half.dec, tellwyn::kPi / 2.0);
}

}  // namespace
