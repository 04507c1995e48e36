// Line-by-line reading of a published catalogue file, plain or
// gzip-compressed (recognised by its content, not its name), with the
// position in the file on disk for progress reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class CatalogueInput {
 public:
  CatalogueInput() = default;
  ~CatalogueInput();
  CatalogueInput(const CatalogueInput&) = delete;
  CatalogueInput& operator=(const CatalogueInput&) = delete;

  // Opens `path`. False with the reason in `error` when it cannot be opened.
  bool Open(const std::string& path, std::string& error);

  // The next line without its line end (LF or CR LF; a last line without
  // a line end counts too). `line` stays valid until the next call. False
  // at the end of the file or on a read error (see Failed).
  bool NextLine(std::string_view& line);

  // True when reading stopped on damaged or truncated compressed data or a
  // read error; Error() tells why.
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }

  // Bytes of the file on disk consumed so far (compressed bytes for a
  // gzip file).
  uint64_t BytesConsumed() const;

 private:
  bool Refill();

  void* file_ = nullptr;  // gzFile, which reads plain files unchanged too
  std::vector<char> buffer_;
  size_t begin_ = 0;  // unread data is buffer_[begin_, end_)
  size_t end_ = 0;
  bool endOfFile_ = false;
  std::string error_;
  std::string path_;
};

// Size of a file on disk (0 when unknown).
uint64_t FileSizeOnDisk(const std::string& path);

// Bytes of text a file holds once decompressed: the size stored at the end
// of a gzip file (modulo 4 GiB, as gzip keeps it), or the file's size. 0
// when unknown. Only an estimate for reserving memory.
uint64_t UncompressedSizeHint(const std::string& path);

}  // namespace kestrune
