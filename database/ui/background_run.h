// Runs a piece of core work on a worker thread while the window thread
// keeps its event loop turning (repaints, the progress box, its Cancel
// button). The work gets copies of its inputs and returns its result by
// value; what it tells the user reaches the window's sink on the window
// thread: progress and status texts queued, message boxes waited for (the
// worker pauses until the user has closed them).
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "database/core/database_sink.h"

namespace morvane {

class ForwardingSink : public DatabaseSink {
 public:
  // `cancel` (may be null) is what CancelRequested reports: the window's
  // Cancel button sets it.
  ForwardingSink(QObject* context, DatabaseSink& target, const std::atomic<bool>* cancel)
      : context_(context), target_(target), cancel_(cancel) {}

  bool CancelRequested() override { return cancel_ && cancel_->load(); }

  void ShowMessage(const std::string& caption, const std::string& text) override {
    QMetaObject::invokeMethod(context_, [this, caption, text] { target_.ShowMessage(caption, text); },
                              Qt::BlockingQueuedConnection);
  }
  void SetStatusText(int panel, const std::string& text) override {
    Post([=, this] { target_.SetStatusText(panel, text); });
  }
  void ShowProgressBox(bool visible) override { Post([=, this] { target_.ShowProgressBox(visible); }); }
  void SetProgress(int percent) override { Post([=, this] { target_.SetProgress(percent); }); }
  void SetProgressText(const std::string& text) override { Post([=, this] { target_.SetProgressText(text); }); }
  void SetApplicationTitle(const std::string& title) override {
    Post([=, this] { target_.SetApplicationTitle(title); });
  }

 private:
  template <class F>
  void Post(F f) {
    QMetaObject::invokeMethod(context_, std::move(f), Qt::QueuedConnection);
  }
  QObject* context_;
  DatabaseSink& target_;
  const std::atomic<bool>* cancel_;
};

// Runs `work` on a worker thread and turns the window thread's event loop
// until it has finished and everything it posted has been shown. `context`
// is an object of the window thread; `cancel` (may be null) is polled by
// the work through its sink's CancelRequested.
template <class Result>
Result RunInBackground(QObject* context, DatabaseSink& windowSink, const std::atomic<bool>* cancel,
                       std::function<Result(DatabaseSink&)> work) {
  ForwardingSink forward(context, windowSink, cancel);
  std::optional<Result> result;
  QEventLoop loop;
  std::thread worker([&] {
    result.emplace(work(forward));
    // Queued after every text the work posted, so all of them are shown first.
    QMetaObject::invokeMethod(context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  return std::move(*result);
}

}  // namespace morvane
