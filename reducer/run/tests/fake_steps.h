// Stand-ins for ReduceFrame, PreparePhotometry and SavePhotometry that log what they were
// given, so the run loop's order and bookkeeping can be checked exactly.
#pragma once

#include <filesystem>
#include <functional>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "reducer/run/reduction_run.h"

namespace kestrune_test {

struct FakeSteps {
  // Star count returned per frame path (default 5); -1 rejects the frame.
  std::map<std::string, int> starCounts;
  // Status returned by the write step per selected name (default Ok, a PHT
  // file written); any other status writes none.
  std::map<std::string, kestrune::AstrometryStatus> writeStatus;
  // Selected names whose XY DAT file the save step fails to write.
  std::set<std::string> datFailures;
  // Called inside the reduce step with the path it was handed.
  std::function<void(const std::string& framePath)> onReduce;
  std::vector<std::string> reducedPaths;  // in the order the steps ran
  std::vector<std::string> writtenNames;  // in the order the saves ran
  std::vector<int> runningFlags;          // options.running as each reduce step saw it
  std::vector<int> saveWriteXyDat;        // options.writeXyDat as each save saw it
  std::mutex mutex;                       // the reduce steps may run side by side

  kestrune::FrameSteps steps() {
    kestrune::FrameSteps s;
    s.reduce = [this](const kestrune::FrameJob& job, const kestrune::LogSink& log) {
      const std::string& framePath = job.framePath;
      int n = 5;
      {
        std::lock_guard<std::mutex> lock(mutex);
        reducedPaths.push_back(framePath);
        runningFlags.push_back(job.options.running);
        const auto it = starCounts.find(framePath);
        if (it != starCounts.end()) n = it->second;
      }
      if (onReduce) onReduce(framePath);
      log("reduce " + std::filesystem::path(framePath).filename().string() + " -> " + std::to_string(n));
      kestrune::FrameReduction result;
      if (n < 0) {
        result.status = kestrune::FrameStatus::HeaderErrors;
        return result;
      }
      result.stars.assign(static_cast<size_t>(n), kestrune::StarListRecord{});
      result.info.objectIndex = 0;
      return result;
    };
    s.prepare = [this](const kestrune::PhotometryJob& job, const kestrune::LogSink& log) {
      log("write " + job.selectedName + " " + job.entry.name + " " + std::to_string(job.stars.size()));
      kestrune::PhotometryOutput output;
      const auto it = writeStatus.find(job.selectedName);
      output.status = it == writeStatus.end() ? kestrune::AstrometryStatus::Ok : it->second;
      output.solved = true;  // the fake save below reports the status
      output.phtPath = job.selectedName + ".pht";
      return output;
    };
    s.save = [this](const kestrune::PhotometryOutput& output, const kestrune::RunOptions& options,
                    const kestrune::LogSink&, kestrune::PhtNameBook*) {
      const std::string name = output.phtPath.substr(0, output.phtPath.size() - 4);
      {
        std::lock_guard<std::mutex> lock(mutex);
        writtenNames.push_back(name);
        saveWriteXyDat.push_back(options.writeXyDat);
      }
      kestrune::PhotometryFiles files;
      files.status = output.status;
      if (output.status == kestrune::AstrometryStatus::Ok) files.phtPath = output.phtPath;
      files.xyDatFailed = options.writeXyDat != 0 && datFailures.count(name) > 0;
      return files;
    };
    return s;
  }
};

}  // namespace kestrune_test
