// The viewer's settings in the per-user store (QSettings, organisation
// "Tellwyn", application "Vantreel").
#pragma once

#include <optional>

#include "viewer/core/viewer_settings.h"

namespace vantreel {

// The stored settings, or none when nothing has been stored yet. A value
// that is missing or not a number keeps its default.
std::optional<ViewerSettings> ReadStoredSettings();

// Writes every value; the two factors as 8-byte binary doubles. Returns
// false when the store could not be written.
bool WriteStoredSettings(const ViewerSettings& settings);

}  // namespace vantreel
