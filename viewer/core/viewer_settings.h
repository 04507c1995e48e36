// The values the viewer keeps between runs, with their defaults, and the
// 8-byte binary form in which the two factors are stored.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace vantreel {

// Settings store location: organisation and application of the per-user
// store ("Software\\Tellwyn\\Vantreel").
inline constexpr const char* kSettingsOrganisation = "Tellwyn";
inline constexpr const char* kSettingsApplication = "Vantreel";

// Value names in the store.
inline constexpr const char* kLeftValue = "Left";
inline constexpr const char* kTopValue = "Top";
inline constexpr const char* kScaleValue = "sc";
inline constexpr const char* kModeValue = "mode";
inline constexpr const char* kFlipXValue = "xflip";
inline constexpr const char* kFlipYValue = "yflip";
inline constexpr const char* kContrastValue = "contr";
inline constexpr const char* kZoomValue = "zoomer";
inline constexpr const char* kDisplayLeftValue = "DLeft";
inline constexpr const char* kDisplayTopValue = "DTop";

struct ViewerSettings {
  int left = 0;             // "Left": main window left edge
  int top = 0;              // "Top"
  int logScale = 1;         // "sc": 1 logarithmic, 0 linear
  int polarity = 1;         // "mode": 1 positive, -1 negative
  int alwaysFlipX = 0;      // "xflip"
  int alwaysFlipY = 0;      // "yflip"
  double contrast = 1.0;    // "contr", 8-byte binary double
  double zoom = 1.0;        // "zoomer", 8-byte binary double
  int displayLeft = 591;    // "DLeft": Display Control left edge
  int displayTop = 104;     // "DTop"
};

// IEEE double as 8 bytes, least significant first (the store's binary form).
std::array<unsigned char, 8> EncodeStoredDouble(double value);
// Inverse of EncodeStoredDouble; none unless exactly 8 bytes are given.
std::optional<double> DecodeStoredDouble(const unsigned char* bytes, std::size_t size);

}  // namespace vantreel
