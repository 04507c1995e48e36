#include "reducer/ui/reduction_worker.h"

#include <exception>

#include "reducer/run/command_line.h"

namespace kestrune {

ReductionWorker::ReductionWorker(kestrune::RunInputs inputs, kestrune::FrameSteps steps,
                                 const std::atomic<bool>* abortFit, QObject* parent)
    : QThread(parent), inputs_(std::move(inputs)), steps_(std::move(steps)), abortFit_(abortFit) {}

ReductionWorker::~ReductionWorker() {
  // Destroying the worker waits for the run to end, as an interrupt expects.
  requestInterruption();
  wait();
}

void ReductionWorker::run() {
  kestrune::RunCallbacks callbacks;
  callbacks.log = [this](const std::string& line) { emit logLine(QString::fromStdString(line)); };
  callbacks.progress = [this](int position) { emit progressChanged(position); };
  callbacks.title = [this](const std::string& title) { emit titleChanged(QString::fromStdString(title)); };
  callbacks.frameFinished = [this](const kestrune::FrameOutcome& outcome) {
    if (outcome.xyDatSwitchedOff) emit xyDatWritingSwitchedOff();
  };
  kestrune::RunControl control;
  control.terminationRequested = [this] { return isInterruptionRequested(); };
  control.abortFit = abortFit_;
  // An exception must not leave the thread (it would end the program) nor
  // leave the window in its running state.
  try {
    summary_ = kestrune::RunReduction(inputs_, callbacks, control, steps_);
    // The same closing line as the command line's.
    emit logLine(QString::fromStdString(kestrune::RunSummaryLine(summary_)));
  } catch (const std::exception& error) {
    emit logLine(QString("ERROR: ") + error.what());
    emit progressChanged(0);
    emit titleChanged(kestrune::kApplicationTitle);
  }
  emit runFinished();
}

}  // namespace kestrune
