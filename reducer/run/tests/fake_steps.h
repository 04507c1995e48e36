// Stand-ins for ReduceFrame and WritePhotometry that log what they were
// given, so the run loop's order and bookkeeping can be checked exactly.
#pragma once

#include <filesystem>
#include <functional>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "reducer/run/reduction_run.h"

namespace kestrune_test {

struct FakeSteps {
  // Star count returned per frame path (default 5); -1 rejects the frame.
  std::map<std::string, int> starCounts;
  // Status returned by the write step per selected name (default 0, a PHT
  // file written); any other status writes none.
  std::map<std::string, int> writeStatus;
  // Called inside the reduce step with the path it was handed.
  std::function<void(const std::string& framePath)> onReduce;
  std::vector<std::string> reducedPaths;  // in the order the steps ran
  std::vector<std::string> writtenNames;  // in the order the saves ran
  std::mutex mutex;                       // the reduce steps may run side by side

  kestrune::FrameSteps steps() {
    kestrune::FrameSteps s;
    s.reduce = [this](std::vector<kestrune::StarListRecord>& stars, const std::vector<kestrune::ApcRegistryEntry>&,
                      const std::string& framePath, const kestrune::PhotometrySettings&, const kestrune::RunOptions&,
                      const kestrune::CalibrationFrame&, const kestrune::CalibrationFrame&, kestrune::FrameInfo& info,
                      const kestrune::LogSink& log, const std::atomic<bool>*, const std::string&) {
      int n = 5;
      {
        std::lock_guard<std::mutex> lock(mutex);
        reducedPaths.push_back(framePath);
        const auto it = starCounts.find(framePath);
        if (it != starCounts.end()) n = it->second;
      }
      if (onReduce) onReduce(framePath);
      log("reduce " + std::filesystem::path(framePath).filename().string() + " -> " + std::to_string(n));
      stars.assign(static_cast<size_t>(std::max(n, 0)), kestrune::StarListRecord{});
      if (n >= 0) info.objectIndex = 0;
      return n;
    };
    s.prepare = [this](const std::vector<kestrune::StarListRecord>& stars, const std::string& selectedName,
                       const kestrune::ApcRegistryEntry& entry, const kestrune::IdentificationSettings&,
                       const kestrune::RunOptions&, int, int, double, double, const std::string&,
                       const kestrune::LogSink& log) {
      log("write " + selectedName + " " + entry.name + " " + std::to_string(stars.size()));
      kestrune::PhotometryOutput output;
      const auto it = writeStatus.find(selectedName);
      output.status = it == writeStatus.end() ? 0 : it->second;
      output.solved = true;  // the fake save below reports the status
      output.phtPath = selectedName + ".pht";
      return output;
    };
    s.save = [this](const kestrune::PhotometryOutput& output, kestrune::RunOptions&, const kestrune::LogSink&,
                    std::string* written, kestrune::PhtNameBook*) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        writtenNames.push_back(output.phtPath.substr(0, output.phtPath.size() - 4));
      }
      if (written && output.status == 0) *written = output.phtPath;
      return output.status;
    };
    return s;
  }
};

}  // namespace kestrune_test
