// Small helpers for driving ReducerWindow in tests.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reducer/ui/reducer_window.h"

namespace kestrune_test {

// Calls a handler slot by its name, as a signal connection would.
inline void Invoke(QObject* object, const char* slot) {
  ASSERT_TRUE(QMetaObject::invokeMethod(object, slot, Qt::DirectConnection)) << slot;
}

template <typename T>
T* Control(kestrune::ReducerWindow& form, const char* name) {
  T* control = form.findChild<T*>(name);
  EXPECT_NE(control, nullptr) << name;
  return control;
}

// Serves the event loop until `done` or the time limit; returns `done()`.
inline bool ServeUntil(const std::function<bool()>& done, int limitMs = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return done();
}

inline std::vector<std::string> MemoLines(kestrune::ReducerWindow& form) {
  std::vector<std::string> lines;
  const QStringList text = Control<QPlainTextEdit>(form, "Memo")->toPlainText().split('\n');
  for (const QString& line : text) lines.push_back(line.toStdString());
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace kestrune_test
