/*
 * Reads a catalogue file line by line through zlib's gzFile, which also passes plain files through
 * unchanged, into one growing buffer. NextLine hands out views into that buffer and calls Refill
 * whenever no newline is left in the unread part. Read errors and damaged compressed data are kept
 * in error_, so that Failed can tell a clean end of file from a failure. BytesConsumed gives the
 * on-disk offset for progress reports, and UncompressedSizeHint estimates the text size for
 * reserving memory. Open must succeed before NextLine can return any line.
 */
#include "reducer/catalogs/catalogue_input.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kestrune {
namespace {

// Starting buffer size of 1 MiB; Refill doubles it only while a single pending line fills all of
// it.
constexpr size_t kChunk = size_t{1} << 20;

gzFile AsGz(void* file) { return static_cast<gzFile>(file); }

}  // namespace

CatalogueInput::~CatalogueInput() {
  // file_ stays null unless Open succeeded, so a failed or missing Open closes nothing.
  if (file_) gzclose(AsGz(file_));
}

bool CatalogueInput::Open(const std::string& path, std::string& error) {
  std::error_code ec;
  // A folder is turned away before gzopen so the reason is specific; the error_code form keeps a
  // missing path from throwing and leaves that case to gzopen.
  if (std::filesystem::is_directory(path, ec)) {
    error = "is a folder, not a file";
    return false;
  }
  // Cleared so that a stale errno is never given as the reason when gzopen fails without setting
  // it.
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) {
    error = errno ? std::strerror(errno) : "cannot be opened";
    return false;
  }
  // zlib accepts gzbuffer only before the first read, so it must stay between gzopen and any
  // Refill.
  gzbuffer(file, 256 * 1024);
  file_ = file;
  path_ = path;
  // Every per-file state is reset so reading starts at the beginning with no leftover bytes or
  // error.
  buffer_.resize(kChunk);
  begin_ = end_ = 0;
  endOfFile_ = false;
  error_.clear();
  return true;
}

bool CatalogueInput::Refill() {
  if (endOfFile_ || !file_) return false;
  // Keep the unread tail at the front; grow the buffer for a line longer
  // than it.
  if (begin_ > 0) {
    // memmove because the unread tail and the front of the buffer can overlap.
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // Full with begin_ at 0 means one line fills the whole buffer, so it doubles, for example from 1
  // MiB to 2 MiB, before reading more.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  // gzread takes an unsigned count and returns an int, so a single read is capped at 1 GiB to keep
  // the result positive.
  const unsigned room = static_cast<unsigned>(std::min<size_t>(buffer_.size() - end_, 1u << 30));
  const int got = gzread(AsGz(file_), buffer_.data() + end_, room);
  if (got < 0) {
    int code = Z_OK;
    const char* what = gzerror(AsGz(file_), &code);
    // Z_ERRNO means the failure came from the system rather than from the compressed data, so
    // errno holds the reason.
    error_ = code == Z_ERRNO ? std::strerror(errno) : (what ? what : "read error");
    endOfFile_ = true;
    return false;
  }
  if (got == 0) {
    endOfFile_ = true;
    // zlib reports a compressed file cut short only through its error state.
    int code = Z_OK;
    const char* what = gzerror(AsGz(file_), &code);
    if (code != Z_OK) error_ = what ? what : "damaged compressed data";
    return false;
  }
  end_ += static_cast<size_t>(got);
  return true;
}

bool CatalogueInput::NextLine(std::string_view& line) {
  // After a refill the search resumes past the bytes already scanned, so a long line is not
  // searched again from its start.
  size_t searchFrom = begin_;
  for (;;) {
    const void* found = searchFrom < end_ ? std::memchr(buffer_.data() + searchFrom, '\n', end_ - searchFrom)
                                          : nullptr;
    if (found) {
      const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
      size_t stop = newline;
      if (stop > begin_ && buffer_[stop - 1] == '\r') --stop;
      line = std::string_view(buffer_.data() + begin_, stop - begin_);
      begin_ = newline + 1;
      return true;
    }
    const size_t scanned = end_ - begin_;
    if (!Refill()) {
      // After a failure even a partial last line is withheld; at a clean end a last line without
      // LF is still returned.
      if (Failed() || begin_ == end_) return false;
      size_t stop = end_;
      if (buffer_[stop - 1] == '\r') --stop;
      line = std::string_view(buffer_.data() + begin_, stop - begin_);
      begin_ = end_;
      return true;
    }
    // Refill moved the unread tail to the front, so the old length gives where new bytes begin;
    // for 10 scanned bytes the search restarts at 10.
    searchFrom = begin_ + scanned;
  }
}

uint64_t CatalogueInput::BytesConsumed() const {
  if (!file_) return 0;
  // A negative gzoffset signals an error and is reported as no progress.
  const z_off_t offset = gzoffset(AsGz(file_));
  return offset < 0 ? 0 : static_cast<uint64_t>(offset);
}

uint64_t FileSizeOnDisk(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

uint64_t UncompressedSizeHint(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char magic[2] = {0, 0};
  if (!in.read(reinterpret_cast<char*>(magic), 2)) return FileSizeOnDisk(path);
  // Anything that is not gzip is measured by its size on disk.
  if (magic[0] != 0x1f || magic[1] != 0x8b) return FileSizeOnDisk(path);
  unsigned char size[4];
  in.seekg(-4, std::ios::end);
  // The last four bytes of a gzip file hold the uncompressed length, little-endian.
  if (!in.read(reinterpret_cast<char*>(size), 4)) return 0;
  return static_cast<uint64_t>(size[0]) | (static_cast<uint64_t>(size[1]) << 8) |
         (static_cast<uint64_t>(size[2]) << 16) | (static_cast<uint64_t>(size[3]) << 24);
}

}  // namespace kestrune
