// "Create APC" as the window and the command line both run it: checks the
// field name, makes sure the APC folder exists, and creates
// <APCs>/<name in lower case>.apc from the base folder's CATALOGS.
#pragma once

#include <string>

#include "field_catalogue.h"
#include "run_folders.h"

namespace kestrune {

// A field name becomes a file name in the APC folder, so it must be
// non-empty and hold no '/' or '\' (which would steer the file out of the
// folder). Returns false with the reason in `error`.
bool CheckFieldName(const std::string& name, std::string& error);

// The APC path for a field: folders.apcFolder + lower-case name + ".apc".
std::string FieldCataloguePath(const ReducerFolders& folders, const std::string& fieldName);

// Status codes of CreateApc.
inline constexpr int kCreateApcOk = 0;
inline constexpr int kCreateApcCannotOpen = 1;  // a catalogue or the APC file could not be opened
inline constexpr int kCreateApcBadName = 2;     // rejected by CheckFieldName (message sent)

// Runs the creation with request.fieldName and the creator inputs; the
// request's base folder is replaced by folders.baseFolder. `apcPath`
// receives the file's path.
int CreateApc(const ReducerFolders& folders, const FieldCatalogueRequest& request,
              const ProgressSink& progress, const MessageSink& message, std::string* apcPath = nullptr);

}  // namespace kestrune
