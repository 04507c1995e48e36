// "Create APC" as the window and the command line both run it: checks the
// field name, makes sure the APC folder exists, and creates
// <APCs>/<name in lower case>.apc from the base folder's CATALOGS.
#pragma once

#include <string>

#include "reducer/astrometry/field_catalogue.h"
#include "reducer/run/run_folders.h"

namespace kestrune {

// A field name becomes a file name in the APC folder, so it must be
// non-empty and hold no '/' or '\' (which would steer the file out of the
// folder); and the first line of the APC file is read as one word, so it
// may hold no white space either. Returns false with the reason in `error`.
bool CheckFieldName(const std::string& name, std::string& error);

// The APC path for a field: folders.apcFolder + lower-case name + ".apc".
std::string FieldCataloguePath(const ReducerFolders& folders, const std::string& fieldName);

// How CreateApc ended; every outcome has sent its message.
enum class ApcCreationStatus {
  Ok,
  CannotOpen,    // a catalogue or the APC file could not be opened
  BadName,       // rejected by CheckFieldName
  Exists,        // the APC file exists and may not be replaced
  NoBaseFolder,  // the base folder does not exist
};

// Readable text for an ApcCreationStatus.
const char* ApcCreationStatusMessage(ApcCreationStatus status);

// Runs the creation with request.fieldName and the creator inputs; the
// request's base folder is replaced by folders.baseFolder. `apcPath`
// receives the file's path. The base folder must exist (it is never
// created, so a mistyped one is not made); its APCs folder is created when
// missing. An existing APC file is replaced only with `replaceExisting`;
// otherwise the result is Exists with the message
// "The APC file '<path>' already exists!" and nothing is written.
ApcCreationStatus CreateApc(const ReducerFolders& folders, const FieldCatalogueRequest& request,
                            const ProgressSink& progress, const MessageSink& message,
                            std::string* apcPath = nullptr, bool replaceExisting = false);

}  // namespace kestrune
