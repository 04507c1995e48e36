/*
 * Checks a field name and creates the APC file for a field. CreateApc checks the name, then the
 * base folder, creates the APC folder when it is missing, and refuses to overwrite an existing
 * file unless asked. It then hands the request, with the base folder replaced, to
 * CreateFieldCatalogueFromFiles, using tycho2.cat and gcvs.cat from the catalog folder. Every
 * failure reports its text through the message sink before returning its status.
 */
#include "reducer/run/apc_creation.h"

#include <cctype>
#include <filesystem>

namespace kestrune {

bool CheckFieldName(const std::string& name, std::string& error) {
  if (name.empty()) {
    error = "The field name is empty!";
    return false;
  }
  if (name.find_first_of("/\\") != std::string::npos) {
    error = "The field name '" + name + "' may not contain '/' or '\\'!";
    return false;
  }
  // The loop reads unsigned char because std::isspace is undefined for negative char values, which
  // bytes above 127 would give.
  for (unsigned char c : name) {
    if (std::isspace(c)) {
      error = "The field name '" + name +
              "' may not contain blanks: the APC file's first line is read as one word, so frames "
              "could never find it!";
      return false;
    }
  }
  return true;
}

std::string FieldCataloguePath(const ReducerFolders& folders, const std::string& fieldName) {
  return folders.apcFolder + FieldCatalogueFileName(fieldName);
}

const char* ApcCreationStatusMessage(ApcCreationStatus status) {
  switch (status) {
    case ApcCreationStatus::Ok:
      return "The APC file was created";
    case ApcCreationStatus::CannotOpen:
      return "A catalogue or the APC file could not be opened";
    case ApcCreationStatus::BadName:
      return "The field name cannot name an APC file";
    case ApcCreationStatus::Exists:
      return "The APC file exists already";
    case ApcCreationStatus::NoBaseFolder:
      return "The base folder does not exist";
  }
  // Reached only when `status` holds a value that is none of the listed enumerators.
  return "Unknown APC creation status";
}

ApcCreationStatus CreateApc(const ReducerFolders& folders, const FieldCatalogueRequest& request,
                            const ProgressSink& progress, const MessageSink& message, std::string* apcPath,
                            bool replaceExisting) {
  std::string error;
  if (!CheckFieldName(request.fieldName, error)) {
    if (message) message(error);
    return ApcCreationStatus::BadName;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folders.baseFolder, ec)) {
    if (message) message("The base folder '" + folders.baseFolder + "' does not exist!");
    return ApcCreationStatus::NoBaseFolder;
  }
  EnsureApcFolder(folders);
  // A copy, so the caller's request keeps its own base folder.
  FieldCatalogueRequest inFolders = request;
  inFolders.baseFolder = folders.baseFolder;
  const std::string path = FieldCataloguePath(folders, request.fieldName);
  // The path is handed back before the existence check, so a caller refused with Exists still
  // learns which file blocked it.
  if (apcPath) *apcPath = path;
  // With `ec`, exists does not throw, and an error while checking counts as "not there".
  if (!replaceExisting && std::filesystem::exists(path, ec)) {
    if (message) message("The APC file '" + path + "' already exists!");
    return ApcCreationStatus::Exists;
  }
  const FieldCatalogueStatus status = CreateFieldCatalogueFromFiles(inFolders, path, folders.catalogFolder + "tycho2.cat",
                                                   folders.catalogFolder + "gcvs.cat", progress, message);
  // Every catalogue status other than Ok becomes CannotOpen, so the reason is known only from the
  // messages already sent.
  return status == FieldCatalogueStatus::Ok ? ApcCreationStatus::Ok : ApcCreationStatus::CannotOpen;
}

}  // namespace kestrune
