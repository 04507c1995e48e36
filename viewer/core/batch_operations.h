// The commands that walk every file of the file list: each file is loaded,
// changed by one operation and saved in place. The window's menu commands
// and the command line's --batch call the same step and save.
#pragma once

#include <string>
#include <vector>

#include "viewer/core/calibration.h"
#include "viewer/core/fits_writer.h"
#include "viewer/core/keyword_rules.h"
#include "viewer/core/viewer_image.h"

namespace vantreel {

enum class BatchKind {
  KeywordCorrection,  // one of the keyword rules
  AddObject,          // "Add OBJECT"
  KepCamConvert,      // "KepCam convert": short header from now on
  AlfoscConvert,      // "ALFOSC convert"
  BinAll,             // "Bin All"
  TscTransform,       // TSC "Apply to All"
  Calibrate,          // calibration "Apply to All"
};

struct BatchOperation {
  BatchKind kind = BatchKind::AddObject;
  KeywordRule rule = KeywordRule::Popraw;
  std::string objectText = "Unknown";   // the Header window's "Object: " text
  const MasterFrames* masters = nullptr;  // for Calibrate
};

// The message shown when the batch has gone through every file.
std::string BatchDoneMessage(const BatchOperation& operation);

// Checks that must pass before any file is touched (the masters exist for
// Calibrate); empty when the batch may run, else the message.
std::string BatchPrecondition(const BatchOperation& operation);

struct BatchStepResult {
  bool ok = true;
  std::string message;  // why this file was refused (names it)
};

// Applies the operation to a loaded image and its header rows. `shortHeader`
// is the viewer's flag (KepCam convert switches it on). On refusal nothing
// is changed. The rows may change size (binning keeps it; the rules do not
// add rows).
BatchStepResult ApplyBatchStep(const BatchOperation& operation, ViewerImage& image,
                               std::vector<std::string>& rows, bool& shortHeader);

// "Save" of the image with its rows: the cards of CardsForSave written to
// image.path with image.bitpix (atomically: a temporary file renamed over
// the old one). cardCount follows the short header. Refuses an image whose
// BITPIX the writer does not produce (status UnknownBitpix).
WriteResult SaveImageInPlace(ViewerImage& image, const std::vector<std::string>& rows,
                             bool shortHeader);

// The message of a failed save (names the file); empty for success.
std::string SaveFailureMessage(const WriteResult& result, const std::string& path);

// The axis cards after a change of size: "NAXIS1  = %20d" and
// "NAXIS2  = %20d" in the rows of the NAXIS1 and NAXIS2 cards (rows 3 and 4
// in a standard header); looked up by keyword so that an unusual header is
// not overwritten in the wrong place.
void SetAxisRows(std::vector<std::string>& rows, int cardCount, int width, int height);

}  // namespace vantreel
