// Dialog answers for the window tests: messages and questions are recorded,
// file dialogs and modal forms take their answers from queues the test
// fills.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "common/ui/tests/answer_queue.h"
#include "database/ui/morvane_dialogs.h"

namespace morvane::testing {

// Stands in for MorvaneDialogs in window tests without showing anything. Messages and questions
// are recorded; every dialog answer is taken from its queue through NextAnswer, one entry per
// call.
class ScriptedDialogs : public MorvaneDialogs {
 public:
  struct Message {
    QString caption;
    QString text;
  };
  std::vector<Message> messages;
  std::vector<Message> questions;
  // Each queue is filled by the test, in the order the code under test will open its dialogs.
  std::deque<bool> questionAnswers;
  std::deque<QString> openAnswers;
  std::deque<QStringList> openManyAnswers;
  std::deque<QString> saveAnswers;
  std::deque<std::function<int(QDialog&)>> modalAnswers;
  // These record the arguments of the latest open call, single or multiple; each call overwrites
  // them.
  QString lastOpenTitle, lastOpenFolder, lastOpenFilter;
  int modalCount = 0;

  void ShowMessage(QWidget*, const QString& caption, const QString& text) override {
    messages.push_back({caption, text});
  }
  bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
    questions.push_back({caption, text});
    return tellwyn_test::NextAnswer(questionAnswers);
  }
  QString GetOpenFileName(QWidget*, const QString& title, const QString& folder, const QString& filter) override {
    lastOpenTitle = title;
    lastOpenFolder = folder;
    lastOpenFilter = filter;
    return tellwyn_test::NextAnswer(openAnswers);
  }
  QStringList GetOpenFileNames(QWidget*, const QString& title, const QString& folder,
                               const QString& filter) override {
    lastOpenTitle = title;
    lastOpenFolder = folder;
    lastOpenFilter = filter;
    return tellwyn_test::NextAnswer(openManyAnswers);
  }
  // Title, folder and filter are ignored; a selected-filter pointer, when given, is always set to
  // an empty string.
  QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&, QString* selectedFilter) override {
    QString answer = tellwyn_test::NextAnswer(saveAnswers);
    if (selectedFilter) *selectedFilter = QString();
    return answer;
  }
  // Every modal call is counted; a null function in the queue rejects the dialog without touching
  // it.
  int ExecModal(QDialog& dialog) override {
    ++modalCount;
    const auto answer = tellwyn_test::NextAnswer(modalAnswers);
    return answer ? answer(dialog) : QDialog::Rejected;
  }

  // The caption must match exactly, while the text only has to contain the given part.
  bool HasMessage(const QString& caption, const QString& part) const {
    for (const Message& m : messages)
      if (m.caption == caption && m.text.contains(part)) return true;
    return false;
  }
};

}  // namespace morvane::testing
