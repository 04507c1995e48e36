// ReductionWorker: the worker thread of one reduction run. It runs the shared
// run loop and passes its log lines, progress and title to the window through queued
// signals (so they arrive in the loop's order and the worker never waits for
// the window). Termination is asked with requestInterruption(); the loop
// tests it before each frame.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>

#include "reducer/run/reduction_run.h"

namespace kestrune {

class ReductionWorker : public QThread {
  Q_OBJECT
 public:
  // The inputs are the worker's own copies of the window's records: the
  // window may change its records while the run goes on without the run
  // seeing it. What the run changes for the window comes back by signal.
  ReductionWorker(kestrune::RunInputs inputs, kestrune::FrameSteps steps, const std::atomic<bool>* abortFit,
                  QObject* parent = nullptr);
  ~ReductionWorker() override;

  // The outcome, valid after the thread has finished.
  kestrune::RunSummary summary() const { return summary_; }

 signals:
  void logLine(const QString& line);
  void progressChanged(int position);
  void titleChanged(const QString& title);
  // A frame's XY DAT file could not be written: the run writes no more of
  // them, and the window's own option is to follow.
  void xyDatWritingSwitchedOff();
  // Emitted last, after the final progress and title updates.
  void runFinished();

 protected:
  void run() override;  // the shared run loop

 private:
  kestrune::RunInputs inputs_;
  kestrune::FrameSteps steps_;
  const std::atomic<bool>* abortFit_;
  kestrune::RunSummary summary_;
};

}  // namespace kestrune
