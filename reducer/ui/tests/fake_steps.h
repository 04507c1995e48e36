// Stand-ins for ReduceFrame and WritePhotometry that log what they were
// given, so the run loop's order and bookkeeping can be checked exactly.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "reduction_run.h"

namespace kestrune_test {

struct FakeSteps {
  // Star count returned per frame path (default 5); -1 rejects the frame.
  std::map<std::string, int> starCounts;
  // Status returned by the write step per selected name (default 0, a PHT
  // file written); any other status writes none.
  std::map<std::string, int> writeStatus;
  // Called inside the reduce step with the path it was handed.
  std::function<void(const std::string& framePath)> onReduce;
  std::vector<std::string> reducedPaths;
  std::vector<std::string> writtenNames;

  kestrune::FrameSteps steps() {
    kestrune::FrameSteps s;
    s.reduce = [this](const std::string&, const std::vector<kestrune::ApcRegistryEntry>&, const std::string& framePath,
                      const kestrune::PhotometrySettings&, const kestrune::RunOptions&,
                      const kestrune::CalibrationFrame&, const kestrune::CalibrationFrame&, kestrune::FrameInfo& info,
                      const kestrune::LogSink& log, const std::atomic<bool>*) {
      reducedPaths.push_back(framePath);
      if (onReduce) onReduce(framePath);
      const auto it = starCounts.find(framePath);
      const int n = it == starCounts.end() ? 5 : it->second;
      log("reduce " + std::filesystem::path(framePath).filename().string() + " -> " + std::to_string(n));
      if (n >= 0) info.objectIndex = 0;
      return n;
    };
    s.write = [this](const std::string&, const std::string& selectedName, const kestrune::ApcRegistryEntry& entry,
                     const kestrune::IdentificationSettings&, kestrune::RunOptions&, int nstars, int, int, double, double,
                     const std::string&, const kestrune::LogSink& log, std::string* written,
                     kestrune::PhtNameBook*) {
      writtenNames.push_back(selectedName);
      log("write " + selectedName + " " + entry.name + " " + std::to_string(nstars));
      const auto it = writeStatus.find(selectedName);
      const int status = it == writeStatus.end() ? 0 : it->second;
      if (written && status == 0) *written = selectedName + ".pht";
      return status;
    };
    return s;
  }
};

}  // namespace kestrune_test
