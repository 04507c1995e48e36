// Dialog answers for window tests: messages are recorded, file dialogs and
// modal forms take their answers from queues filled by the test.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "common/ui/tests/answer_queue.h"
#include "viewer/ui/viewer_dialogs.h"

namespace vantreel_test {

// Stands in for the viewer's dialogs so a test can drive the window without a user: each call
// records what it was asked and takes the next queued answer.
class ScriptedDialogs : public vantreel::ViewerDialogs {
 public:
  struct Message {
    QString caption;
    QString text;
  };
  std::vector<Message> messages;
  std::deque<QStringList> openAnswers;
  std::deque<bool> questionAnswers;  // AskYesNo answers; No when empty
  std::vector<QString> questions;
  std::deque<QString> saveAnswers;
  // Each function gets the real dialog the window built, can fill it in or inspect it, and returns
  // the exec result.
  std::deque<std::function<int(QDialog&)>> modalAnswers;
  // Only the latest call's arguments are kept; each call overwrites the earlier ones.
  QString lastOpenTitle, lastOpenFilter, lastSaveFilter, lastSaveSuffix;
  // Counts every ExecModal call, including calls that found no usable answer.
  int modalCount = 0;

  void ShowMessage(QWidget*, const QString& caption, const QString& text) override {
    messages.push_back({caption, text});
  }
  bool AskYesNo(QWidget*, const QString&, const QString& text) override {
    questions.push_back(text);
    return tellwyn_test::NextAnswer(questionAnswers);
  }
  QStringList GetOpenFileNames(QWidget*, const QString& title, const QString&,
                               const QString& filter) override {
    lastOpenTitle = title;
    lastOpenFilter = filter;
    return tellwyn_test::NextAnswer(openAnswers);
  }
  QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString& filter,
                          const QString& suffix) override {
    lastSaveFilter = filter;
    lastSaveSuffix = suffix;
    return tellwyn_test::NextAnswer(saveAnswers);
  }
  int ExecModal(QDialog& dialog) override {
    ++modalCount;
    const auto answer = tellwyn_test::NextAnswer(modalAnswers);
    // An empty function answer means the dialog is never run, and the window sees
    // QDialog::Rejected, as if the user had cancelled.
    return answer ? answer(dialog) : QDialog::Rejected;
  }
};

}  // namespace vantreel_test
