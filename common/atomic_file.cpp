/*
 * Reads whole files and replaces files so readers never see a half-written one:
 * WriteFileAtomically writes a temporary sibling, flushes it, renames it over the target and then
 * flushes the folder. RemoveAbandonedTemporaries recognises leftovers by the same name pattern,
 * and AtomicWriteMessage turns a result into text.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace tellwyn {

bool ReadWholeFile(const std::filesystem::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  // Only bad() marks a read error here; `content` is replaced only on success, so a failure leaves
  // it as it was.
  content.swap(data);
  return true;
}

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  return folder;
}

AtomicWriteResult Failed(AtomicWriteStatus status, int systemError) { return {status, systemError}; }

}  // namespace

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path folder = FolderOf(path);

  struct stat old {};
  bool exists = ::stat(path.c_str(), &old) == 0;
  // Checked first, because the rename would replace a read-only file whatever its own permission
  // bits say.
  if (exists && ::access(path.c_str(), W_OK) != 0) return Failed(AtomicWriteStatus::kNotWritable, errno);

  // The temporary goes in the same folder so that the rename stays on one filesystem: /data/a.pht
  // gives /data/a.pht.saving-XXXXXX. mkstemp replaces the X's in `name`, which then holds the real
  // temporary path.
  std::string pattern = (folder / (path.filename().string() + ".saving-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return Failed(AtomicWriteStatus::kCannotCreateTemporary, errno);

  // Removes the temporary file; the reason is the failed call's errno.
  auto abandon = [&](AtomicWriteStatus status, bool close) {
    // Taken before close and unlink, which may overwrite errno.
    const int reason = errno;
    if (close) ::close(fd);
    ::unlink(name.data());
    return Failed(status, reason);
  };

  mode_t mode;
  // An existing file keeps its permission, set-id and sticky bits. A new one gets 0666 less the
  // umask, for example 0644 for umask 022. The umask can only be read by setting it, so it is
  // restored at once.
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return abandon(AtomicWriteStatus::kCannotSetMode, true);

  const char* data = content.data();
  size_t left = content.size();
  // write may store fewer bytes than asked or be interrupted, so the loop advances by what was
  // written and retries on EINTR.
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return abandon(AtomicWriteStatus::kWriteFailed, true);
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // The data reaches the disk before the rename, so a crash cannot leave the name pointing at
  // incomplete content.
  if (::fsync(fd) != 0) return abandon(AtomicWriteStatus::kFlushFailed, true);
  // The descriptor is gone after close, so abandon only unlinks.
  if (::close(fd) != 0) return abandon(AtomicWriteStatus::kCloseFailed, false);
  if (::rename(name.data(), path.c_str()) != 0) return abandon(AtomicWriteStatus::kRenameFailed, false);
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  // The file has already replaced the old one, so this step no longer changes the result.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::string AtomicWriteMessage(const AtomicWriteResult& result, const std::filesystem::path& path) {
  std::string what;
  switch (result.status) {
    case AtomicWriteStatus::kOk:
      return {};
    case AtomicWriteStatus::kNotWritable:
      what = "the file is not writable";
      break;
    case AtomicWriteStatus::kCannotCreateTemporary:
      what = "cannot create a file in " + FolderOf(path).string();
      break;
    case AtomicWriteStatus::kCannotSetMode:
      what = "cannot set the file mode";
      break;
    case AtomicWriteStatus::kWriteFailed:
      what = "cannot write " + path.string();
      break;
    case AtomicWriteStatus::kFlushFailed:
      what = "cannot flush " + path.string();
      break;
    case AtomicWriteStatus::kCloseFailed:
      what = "cannot close " + path.string();
      break;
    case AtomicWriteStatus::kRenameFailed:
      what = "cannot replace " + path.string();
      break;
  }
  return what + ": " + std::strerror(result.systemError);
}

int RemoveAbandonedTemporaries(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = path.filename().string() + ".saving-";
  constexpr std::size_t kSuffixLength = 6;  // the XXXXXX of mkstemp
  int removed = 0;
  std::error_code ec;
  // The error_code overloads end the loop on an unreadable folder instead of throwing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // For /data/a.pht, only 19-character names starting with a.pht.saving- pass, such as
    // a.pht.saving-Ab12cd.
    if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0) continue;
    bool temporaryName = true;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(name[i]);
      temporaryName = temporaryName && std::isalnum(c);
    }
    std::error_code statError;
    // A folder with a matching name is skipped, and `removed` counts only successful removals.
    if (!temporaryName || !it->is_regular_file(statError)) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) ++removed;
  }
  return removed;
}

}  // namespace tellwyn
