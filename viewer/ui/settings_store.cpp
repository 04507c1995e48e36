/*
 * Loads and saves ViewerSettings in the per-user QSettings store named by kSettingsOrganisation
 * and kSettingsApplication. Integer fields are stored as plain values, while contrast and zoom go
 * through EncodeStoredDouble as byte arrays. Reading accepts that binary form or, failing it, any
 * stored value that converts to a number. Each read falls back to the field's value in a
 * default-constructed ViewerSettings.
 */
#include "viewer/ui/settings_store.h"

#include <QByteArray>
#include <QSettings>

namespace vantreel {

namespace {

int ReadInt(const QSettings& store, const char* name, int fallback) {
  // toInt reports success through ok, so a missing key or text such as "abc" gives the fallback
  // rather than 0.
  bool ok = false;
  const int value = store.value(name).toInt(&ok);
  return ok ? value : fallback;
}

double ReadDouble(const QSettings& store, const char* name, double fallback) {
  const QVariant value = store.value(name);
  // A byte array is first offered to DecodeStoredDouble; when that yields no value, control drops
  // through to the plain numeric conversion below.
  if (value.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = value.toByteArray();
    if (const auto decoded = DecodeStoredDouble(
            reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))) {
      return *decoded;
    }
  }
  bool ok = false;
  const double number = value.toDouble(&ok);
  return ok ? number : fallback;
}

void WriteDouble(QSettings& store, const char* name, double value) {
  const auto bytes = EncodeStoredDouble(value);
  // Exactly 8 bytes of the encoded value are stored, as a QByteArray.
  store.setValue(name, QByteArray(reinterpret_cast<const char*>(bytes.data()), 8));
}

}  // namespace

std::optional<ViewerSettings> ReadStoredSettings() {
  const QSettings store(kSettingsOrganisation, kSettingsApplication);
  // A store with no keys at all means nothing has been written yet, which callers can tell apart
  // from stored values that equal the defaults.
  if (store.allKeys().isEmpty()) return std::nullopt;
  ViewerSettings s;
  s.left = ReadInt(store, kLeftValue, s.left);
  s.top = ReadInt(store, kTopValue, s.top);
  s.logScale = ReadInt(store, kScaleValue, s.logScale);
  s.polarity = ReadInt(store, kModeValue, s.polarity);
  s.alwaysFlipX = ReadInt(store, kFlipXValue, s.alwaysFlipX);
  s.alwaysFlipY = ReadInt(store, kFlipYValue, s.alwaysFlipY);
  s.contrast = ReadDouble(store, kContrastValue, s.contrast);
  s.zoom = ReadDouble(store, kZoomValue, s.zoom);
  s.displayLeft = ReadInt(store, kDisplayLeftValue, s.displayLeft);
  s.displayTop = ReadInt(store, kDisplayTopValue, s.displayTop);
  return s;
}

bool WriteStoredSettings(const ViewerSettings& s) {
  QSettings store(kSettingsOrganisation, kSettingsApplication);
  store.setValue(kLeftValue, s.left);
  store.setValue(kTopValue, s.top);
  store.setValue(kScaleValue, s.logScale);
  store.setValue(kModeValue, s.polarity);
  store.setValue(kFlipXValue, s.alwaysFlipX);
  store.setValue(kFlipYValue, s.alwaysFlipY);
  WriteDouble(store, kContrastValue, s.contrast);
  WriteDouble(store, kZoomValue, s.zoom);
  store.setValue(kDisplayLeftValue, s.displayLeft);
  store.setValue(kDisplayTopValue, s.displayTop);
  // sync flushes the values first, so status reflects whether the write reached the store.
  store.sync();
  return store.status() == QSettings::NoError;
}

}  // namespace vantreel
