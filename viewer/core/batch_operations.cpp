/*
 * Carries out the batch commands for each file. ApplyBatchStep changes the pixels and header rows
 * in memory, and SaveImageInPlace then writes them back to the same path. The window's menus and
 * the command line's --batch both call this pair, and the message helpers turn their results into
 * text. A refused step returns before the save, so that file is left as it was.
 */
#include "viewer/core/batch_operations.h"

#include "viewer/core/header_cards.h"
#include "viewer/core/pixel_operations.h"

namespace vantreel {

namespace {
// The zero-based row where the TSC transform puts its OBJECT card.
constexpr int kObjectRow = 18;
}

std::string BatchDoneMessage(const BatchOperation& operation) {
  switch (operation.kind) {
    case BatchKind::KeywordCorrection:
      // Each keyword rule carries its own message.
      return KeywordRuleFor(operation.rule).message;
    case BatchKind::AddObject:
      return "OBJECT keyword added to all files.";
    case BatchKind::KepCamConvert:
      return "All kepcam converted.";
    case BatchKind::AlfoscConvert:
      return "All ALFOSC converted.";
    case BatchKind::BinAll:
      return "All files 2x2 binned.";
    case BatchKind::TscTransform:
      return "TSC transformation aplied to all files.";
    case BatchKind::Calibrate:
      return "Auto calibration aplied to all files.";
  }
  // Reached only with a value outside the enum.
  return {};
}

// Only Calibrate has a precondition: both the dark and the flat master must be ready.
std::string BatchPrecondition(const BatchOperation& operation) {
  if (operation.kind != BatchKind::Calibrate) return {};
  if (operation.masters == nullptr || !operation.masters->dark.ready ||
      !operation.masters->flat.ready) {
    return "Apply to All needs a master DARK and a master FLAT: make both first.";
  }
  return {};
}

void SetAxisRows(std::vector<std::string>& rows, int cardCount, int width, int height) {
  // A header without one of these keywords within cardCount keeps its rows unchanged.
  if (const auto row = FindKeywordRow(rows, cardCount, "NAXIS1")) rows[*row] = NaxisCard(1, width);
  if (const auto row = FindKeywordRow(rows, cardCount, "NAXIS2")) rows[*row] = NaxisCard(2, height);
}

BatchStepResult ApplyBatchStep(const BatchOperation& operation, ViewerImage& image,
                               std::vector<std::string>& rows, bool& shortHeader) {
  // step.ok starts true. Kinds that make no header edit leave `edit` as constructed, and it is
  // checked after the switch.
  BatchStepResult step;
  HeaderEditResult edit;
  switch (operation.kind) {
    case BatchKind::KeywordCorrection:
      edit = ApplyKeywordRule(operation.rule, rows, image, operation.objectText);
      break;
    case BatchKind::AddObject:
      edit = AddObjectCard(rows, image, operation.objectText);
      break;
    case BatchKind::KepCamConvert:
      // KepCam changes nothing in this file's data; the flag only makes this and later saves write
      // a short header.
      shortHeader = true;
      break;
    case BatchKind::AlfoscConvert:
      edit = AlfoscConvert(rows, image);
      break;
    case BatchKind::BinAll:
      BinImage2x2(image.pixels, image.width, image.height);
      // Must follow the binning, since it writes image.width and image.height into the NAXIS
      // cards.
      SetAxisRows(rows, image.cardCount, image.width, image.height);
      break;
    case BatchKind::TscTransform: {
      // Checked before ExchangeAxes, so a header too short for the OBJECT row is refused with its
      // pixels untouched.
      if (image.cardCount <= kObjectRow + 1 || static_cast<int>(rows.size()) <= kObjectRow + 1) {
        edit.status = HeaderEditStatus::RowBeyondHeader;
        edit.row = kObjectRow + 1;
        break;
      }
      ExchangeAxes(image.pixels, image.width, image.height);
      SetAxisRows(rows, image.cardCount, image.width, image.height);
      PutCardInHeader(rows, image.cardCount, kObjectRow, ObjectCard(operation.objectText));
      break;
    }
    case BatchKind::Calibrate: {
      // Without masters the precondition message explains the refusal.
      if (operation.masters == nullptr) {
        step.ok = false;
        step.message = BatchPrecondition(operation);
        return step;
      }
      const CalibrationStatus s =
          CalibrateWithoutLimits(image.pixels, image.width, image.height, *operation.masters);
      if (s != CalibrationStatus::Ok) {
        step.ok = false;
        step.message = image.path + ": " + CalibrationMessage(s, *operation.masters);
        return step;
      }
      break;
    }
  }
  // A failed header edit becomes a refusal that names the file and the row.
  if (edit.status != HeaderEditStatus::Ok) {
    step.ok = false;
    step.message = HeaderEditMessage(edit, image.path, image.cardCount);
  }
  return step;
}

WriteResult SaveImageInPlace(ViewerImage& image, const std::vector<std::string>& rows,
                             bool shortHeader) {
  WriteResult result;
  // Refused before any file is opened, so the old file stays as it was.
  if (!image.loaded || !IsWritableBitpix(image.bitpix)) {
    result.status = WriteStatus::UnknownBitpix;
    return result;
  }
  // A copy, because CardsForSave can change the count (short header); it is kept on the image only
  // after a good write.
  int cardCount = image.cardCount;
  const auto cards = CardsForSave(rows, cardCount, image.bitpix, shortHeader, image.width,
                                  image.height);
  result = WriteFitsFile(image.path, cards, image.pixels.data(), image.width, image.height,
                         image.bitpix, image.bscale, image.bzero);
  if (result.status == WriteStatus::Ok) image.cardCount = cardCount;
  return result;
}

std::string SaveFailureMessage(const WriteResult& result, const std::string& path) {
  switch (result.status) {
    case WriteStatus::Ok:
      return {};
    case WriteStatus::UnknownBitpix:
      return "Unable to save file. Unknown bitrate.";
    case WriteStatus::CannotOpen:
    // Open and write failures share one message, with the writer's detail appended.
    case WriteStatus::WriteFailed:
      return "I/O Error! Unable to open file.\n" + path + ": " + result.detail;
  }
  return {};
}

}  // namespace vantreel
