// Answers the window's dialogs from queues and records every request, so no
// test ever waits on a modal window.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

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
    if (openFilesAnswers.empty()) return {};
    QStringList answer = openFilesAnswers.front();
    openFilesAnswers.pop_front();
    return answer;
  }
  QString openFileName(QWidget*, const QString& title, const QString& folder, const QString& filter) override {
    requests.push_back({"openFile", title, folder, filter, {}});
    return take(openFileAnswers);
  }
  QString saveFileName(QWidget*, const QString& title, const QString& folder, const QString& filter,
                       const QString& defaultSuffix) override {
    requests.push_back({"save", title, folder, filter, defaultSuffix});
    return take(saveAnswers);
  }
  void message(QWidget*, const QString& caption, const QString& text) override { messages.push_back({caption, text}); }
  bool question(QWidget*, const QString& caption, const QString& text) override {
    questions.push_back({caption, text});
    if (questionAnswers.empty()) return false;
    const bool answer = questionAnswers.front();
    questionAnswers.pop_front();
    return answer;
  }
  void runModal(QDialog* dialog) override {
    modals.push_back(dialog);
    if (onModal) onModal(dialog);
  }

 private:
  static QString take(std::deque<QString>& queue) {
    if (queue.empty()) return {};
    QString answer = queue.front();
    queue.pop_front();
    return answer;
  }
};

}  // namespace kestrune_test
