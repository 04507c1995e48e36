// Everything the database core tells the user goes through a DatabaseSink:
// message boxes, the status-bar panels, the progress box and the
// application title. The window implements it with real widgets, the
// command line with standard output and error, tests with a recorder.
#pragma once

#include <string>

namespace morvane {

class DatabaseSink {
 public:
  virtual ~DatabaseSink() = default;

  // A modal message box with its caption ("Message", "I/O Error!") and text.
  virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;

  // Text of status-bar panel 1..6 (an empty text clears it).
  virtual void SetStatusText(int /*panel*/, const std::string& /*text*/) {}

  // The progress box: shown or hidden, its gauge (0..100) and its text line.
  virtual void ShowProgressBox(bool /*visible*/) {}
  virtual void SetProgress(int /*percent*/) {}
  virtual void SetProgressText(const std::string& /*text*/) {}

  // The application title (task bar text).
  virtual void SetApplicationTitle(const std::string& /*title*/) {}

  // Polled by long runs (the AoV search) from the calling thread between
  // progress updates: true asks the run to stop.
  virtual bool CancelRequested() { return false; }
};

// Captions of the message boxes.
inline constexpr const char* kMessageCaption = "Message";
inline constexpr const char* kErrorCaption = "I/O Error!";

}  // namespace morvane
