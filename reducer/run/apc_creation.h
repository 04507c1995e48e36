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

// Status codes of CreateApc.
inline constexpr int kCreateApcOk = 0;
inline constexpr int kCreateApcCannotOpen = 1;  // a catalogue or the APC file could not be opened
inline constexpr int kCreateApcBadName = 2;     // rejected by CheckFieldName (message sent)
inline constexpr int kCreateApcExists = 3;      // the APC file exists and may not be replaced
inline constexpr int kCreateApcNoBaseFolder = 4;  // the base folder does not exist (message sent)

// Runs the creation with request.fieldName and the creator inputs; the
// request's base folder is replaced by folders.baseFolder. `apcPath`
// receives the file's path. The base folder must exist (it is never
// created, so a mistyped one is not made); its APCs folder is created when
// missing. An existing APC file is replaced only with `replaceExisting`;
// otherwise the result is kCreateApcExists with the message
// "The APC file '<path>' already exists!" and nothing is written.
int CreateApc(const ReducerFolders& folders, const FieldCatalogueRequest& request,
              const ProgressSink& progress, const MessageSink& message, std::string* apcPath = nullptr,
              bool replaceExisting = false);

}  // namespace kestrune
