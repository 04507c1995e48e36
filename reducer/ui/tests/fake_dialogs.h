// Answers the window's dialogs from queues and records every request, so no
// test ever waits on a modal window.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

#include "common/ui/tests/answer_queue.h"
#include "reducer/ui/reducer_dialogs.h"

namespace kestrune_test {

class FakeDialogs : public kestrune::ReducerDialogs {
 public:
  struct Request {
    QString kind;  // "openFiles", "openFile", "save"
    QString title;
    QString folder;
    QString filter;
    QString defaultSuffix;
  };
  struct Message {
    QString caption;
    QString text;
  };

  // Answers, used in order; an empty queue answers Cancel.
  std::deque<QStringList> openFilesAnswers;
  std::deque<QString> openFileAnswers;
  std::deque<QString> saveAnswers;
  // Answers to questions, used in order; an empty queue answers No.
  std::deque<bool> questionAnswers;
  // What to do with a modal dialog (default: nothing, as if closed at once).
  std::function<void(QDialog*)> onModal;

  std::vector<Request> requests;
  std::vector<Message> messages;
  std::vector<Message> questions;
  std::vector<QDialog*> modals;

  QStringList openFileNames(QWidget*, const QString& title, const QString& folder, const QString& filter) override {
    requests.push_back({"openFiles", title, folder, filter, {}});
    return tellwyn_test::NextAnswer(openFilesAnswers);
  }
  QString openFileName(QWidget*, const QString& title, const QString& folder, const QString& filter) override {
    requests.push_back({"openFile", title, folder, filter, {}});
    return tellwyn_test::NextAnswer(openFileAnswers);
  }
  QString saveFileName(QWidget*, const QString& title, const QString& folder, const QString& filter,
                       const QString& defaultSuffix) override {
    requests.push_back({"save", title, folder, filter, defaultSuffix});
    return tellwyn_test::NextAnswer(saveAnswers);
  }
  void message(QWidget*, const QString& caption, const QString& text) override { messages.push_back({caption, text}); }
  bool question(QWidget*, const QString& caption, const QString& text) override {
    questions.push_back({caption, text});
    return tellwyn_test::NextAnswer(questionAnswers);
  }
  void runModal(QDialog* dialog) override {
    modals.push_back(dialog);
    if (onModal) onModal(dialog);
  }
};

}  // namespace kestrune_test
