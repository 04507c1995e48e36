// Lines in the published layouts, built field by field from the column
// table of the Tycho-2 main catalogue, and small file helpers.
#pragma once

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrune_test {

// The fields of one main-catalogue record that the importer reads; the
// texts go right-aligned into their columns, blank when empty.
struct TychoFields {
  std::string tyc = "0001 00008 1";
  char pflag = ' ';
  std::string mRAdeg, mDEdeg, pmRA, pmDE;  // blank for pflag X
  std::string bt, vt;
  std::string hip;
  std::string raDeg, deDeg;  // observed position, always present
};

// A 206-character record with '|' between all fields of the published
// layout.
inline std::string TychoLineText(const TychoFields& f) {
  std::string line(206, ' ');
  for (int column : {13, 15, 28, 41, 49, 57, 61, 65, 70, 75, 83, 91, 94, 98, 102, 106, 110, 117, 123, 130, 136,
                     140, 142, 152, 165, 178, 183, 188, 194, 200, 202})
    line[column - 1] = '|';
  const auto put = [&line](int first, int last, const std::string& text) {
    const int width = last - first + 1;
    EXPECT_LE(static_cast<int>(text.size()), width) << text;
    line.replace(static_cast<size_t>(last - static_cast<int>(text.size())), text.size(), text);
  };
  line.replace(0, 12, f.tyc);
  line[13] = f.pflag;
  put(16, 27, f.mRAdeg);
  put(29, 40, f.mDEdeg);
  put(42, 48, f.pmRA);
  put(50, 56, f.pmDE);
  put(111, 116, f.bt);
  put(124, 129, f.vt);
  put(143, 148, f.hip);
  put(153, 164, f.raDeg);
  put(166, 177, f.deDeg);
  // Fields the importer does not read, filled as a real record has them.
  put(92, 93, "4");
  put(179, 182, "1.67");
  put(184, 187, "1.54");
  return line;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("kestrune_catalogs_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

inline void WriteGzip(const std::string& path, const std::string& text) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(gzwrite(file, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kestrune_test
