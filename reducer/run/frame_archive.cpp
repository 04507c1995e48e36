/*
 * Finds the first file entry of a zip archive with libzip and copies it into a folder under its
 * base name, refusing entries larger than a limit. The archive, entry and output file are held by
 * unique_ptr deleters, so every early return closes them. ExtractFrameArchive walks the entries in
 * order, skips those without a usable base name, and returns after the first file it tries,
 * whether or not the copy worked. Failures come back as an ArchiveStatus with a readable message;
 * ArchiveStatusMessage gives the generic text.
 */
#include "reducer/run/frame_archive.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace kestrune {
namespace {

struct ArchiveCloser {
  // The archive is opened read-only; zip_discard closes it and frees it without writing anything
  // back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct StreamCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Falls back to a fixed text when libzip gives none.
std::string ArchiveError(zip_t* archive) {
  const char* text = zip_strerror(archive);
  return text ? text : "unknown archive error";
}

// Copies one entry to `target`; a partial file is removed on any failure.
bool ExtractEntry(zip_t* archive, zip_uint64_t index, const std::string& target, unsigned long long maxBytes,
                  std::string& error) {
  // Built once, because both the size check below and the running count during the copy can fail
  // with it.
  const std::string tooLarge = "the entry is larger than " + std::to_string(maxBytes) + " bytes";
  zip_stat_t info;
  zip_stat_init(&info);
  // When the stat fails or reports no size, this check is skipped and only the count during the
  // copy limits the entry. With maxBytes 1000, a stored size of 2000 is refused before the entry
  // is opened.
  if (zip_stat_index(archive, index, 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) && info.size > maxBytes) {
    error = tooLarge;
    return false;
  }
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
  if (!entry) {
    error = ArchiveError(archive);
    return false;
  }
  bool ok = true;
  {
    // The inner scope closes the output file before a failed copy removes it below.
    std::unique_ptr<std::FILE, StreamCloser> out(std::fopen(target.c_str(), "wb"));
    if (!out) {
      error = "cannot write '" + target + "'";
      return false;
    }
    char buffer[65536];
    unsigned long long copied = 0;
    for (;;) {
      const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
      if (got < 0) {
        const char* text = zip_file_strerror(entry.get());
        error = text ? text : "read error";
        ok = false;
        break;
      }
      if (got == 0) break;
      // The stored size may lie: the copy itself is bounded too.
      copied += static_cast<unsigned long long>(got);
      // The count is checked before writing, so the chunk that crosses the limit is never written.
      // With maxBytes 100000, the second 65536-byte read makes 131072 and stops the copy; the
      // first chunk is then removed with the file.
      if (copied > maxBytes) {
        error = tooLarge;
        ok = false;
        break;
      }
      if (std::fwrite(buffer, 1, static_cast<size_t>(got), out.get()) != static_cast<size_t>(got)) {
        error = "cannot write '" + target + "'";
        ok = false;
        break;
      }
    }
    // The flush surfaces write errors still held in the stdio buffer; the fclose result in
    // StreamCloser is not checked.
    if (ok && std::fflush(out.get()) != 0) {
      error = "cannot write '" + target + "'";
      ok = false;
    }
  }
  if (!ok) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing; the copy's own error is what
    // is reported.
    std::filesystem::remove(target, ignored);
  }
  return ok;
}

}  // namespace

// The comparison is case-sensitive: "night.ZIP" is not treated as an archive.
bool IsFrameArchive(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string ext = p.extension().string();
  return ext == ".zip" || ext == ".zfit";
}

// Drops every folder part, with '/' or '\' as separators, so the target always lands directly in
// the extraction folder. "a/b/c.fits" gives "c.fits". A folder entry such as "dir/", and the names
// "." and "..", give "" and are skipped by the caller.
std::string ArchiveEntryBaseName(const std::string& storedName) {
  const size_t cut = storedName.find_last_of("/\\");
  std::string base = cut == std::string::npos ? storedName : storedName.substr(cut + 1);
  if (base == "." || base == "..") return {};
  return base;
}

const char* ArchiveStatusMessage(ArchiveStatus status) {
  switch (status) {
    case ArchiveStatus::Ok:
      return "OK";
    case ArchiveStatus::CannotOpen:
      return "The archive cannot be opened";
    case ArchiveStatus::CannotExtract:
      return "The archive's frame cannot be extracted";
    case ArchiveStatus::NoFileEntry:
      return "The archive holds no file";
  }
  return "Unknown archive status";
}

ArchiveExtraction ExtractFrameArchive(const std::string& archivePath, const std::string& folder,
                                      unsigned long long maxEntryBytes) {
  ArchiveExtraction result;
  int code = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!archive) {
    zip_error_t err;
    // A failed open leaves only an int code; it is wrapped in a zip_error_t to get its text and
    // released right after.
    zip_error_init_with_code(&err, code);
    result.status = ArchiveStatus::CannotOpen;
    result.message = "Cannot open archive '" + archivePath + "' (" + zip_error_strerror(&err) + ")!";
    zip_error_fini(&err);
    return result;
  }
  // If the count comes back negative, the loop does not run and the result is NoFileEntry.
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  const std::filesystem::path dir(folder);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* stored = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
    // Entries libzip gives no name for are skipped, like folder entries.
    if (!stored) continue;
    const std::string base = ArchiveEntryBaseName(stored);
    if (base.empty()) continue;  // a folder entry
    // The first file entry is the frame; nothing else is extracted.
    const std::string target = (dir / base).string();
    std::string error;
    if (!ExtractEntry(archive.get(), static_cast<zip_uint64_t>(i), target, maxEntryBytes, error)) {
      result.status = ArchiveStatus::CannotExtract;
      result.message =
          "Cannot extract '" + std::string(stored) + "' from archive '" + archivePath + "' (" + error + ")!";
      return result;
    }
    // A successful result always holds exactly one extracted path, and later entries are never
    // looked at.
    result.firstEntryPath = target;
    result.extractedPaths.push_back(target);
    return result;
  }
  // Reached only when no entry had a usable file name, including an empty archive.
  result.status = ArchiveStatus::NoFileEntry;
  result.message = "Archive '" + archivePath + "' holds no file!";
  return result;
}

}  // namespace kestrune
