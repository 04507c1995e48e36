// The "APC Edit" page: Find, Load, Save As.., Refresh and Create APC.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reducer/ui/tests/fake_dialogs.h"
#include "reducer/ui/apc_find_dialog.h"
#include "reducer/ui/reducer_window.h"
#include "reducer/run/tests/test_field.h"
#include "reducer/ui/tests/window_helpers.h"

namespace {
namespace fs = std::filesystem;
using kestrune_test::Control;
using kestrune_test::FakeDialogs;
using kestrune_test::Invoke;
using kestrune_test::ScratchFolder;

// Each test gets a fresh scratch base folder and a window built on it with fake dialogs, so file
// choices and answers come from the queues and every message is recorded. The editor and the find
// dialog are looked up by their object names.
struct KestruneApcEdit : ::testing::Test {
  ScratchFolder base;
  FakeDialogs dialogs;
  std::unique_ptr<kestrune::ReducerWindow> form;
  QPlainTextEdit* editor = nullptr;
  kestrune::ApcFindDialog* find = nullptr;
  void SetUp() override {
    form = std::make_unique<kestrune::ReducerWindow>(&dialogs, base.path());
    editor = Control<QPlainTextEdit>(*form, "RichEdit2");
    find = form->findChild<kestrune::ApcFindDialog*>("FindDialog1");
    // A fatal assertion in SetUp ends the test before its body runs when the find dialog is
    // missing.
    ASSERT_NE(find, nullptr);
  }
  // (start, length) of the selection, (-1, 0) for none.
  std::pair<int, int> selection() const {
    const QTextCursor c = editor->textCursor();
    if (!c.hasSelection()) return {-1, 0};
    // A selection from 8 to 11 gives (8, 3).
    return {c.selectionStart(), c.selectionEnd() - c.selectionStart()};
  }
  std::vector<std::string> listNames() {
    std::vector<std::string> names;
    auto* list = Control<QListWidget>(*form, "ListBox1");
    // Item texts in list order, so the whole list can be compared at once.
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
  }
};

TEST_F(KestruneApcEdit, EditorIsFixedPitchWithoutWrap) {
  EXPECT_TRUE(QFontInfo(editor->font()).fixedPitch());
  EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(editor->textCursor().position(), 0);
}

TEST_F(KestruneApcEdit, FindWalksTheOccurrencesThenWrapsWithAMessage) {
  editor->setPlainText("abc xyz ABC\nabc abcd");
  editor->moveCursor(QTextCursor::Start);
  find->setFindText("abc");
  struct Step {
    std::pair<int, int> selected;  // after the search
    bool endMessage;
  };
  // Case-insensitive, any word part: 0, 8 (ABC), 12, 16 (in abcd), then the end.
  const Step steps[] = {{{0, 3}, false}, {{8, 3}, false}, {{12, 3}, false}, {{16, 3}, false},
                        {{-1, 0}, true}, {{0, 3}, false}};
  // Messages are cleared before each press, so the expected count belongs to that press alone. The
  // sixth press shows the search starting again from the top after the end message.
  for (const Step& s : steps) {
    dialogs.messages.clear();
    Invoke(form.get(), "onFindNext");
    EXPECT_EQ(selection(), s.selected);
    ASSERT_EQ(dialogs.messages.size(), s.endMessage ? 1u : 0u);
    if (s.endMessage) {
      EXPECT_EQ(dialogs.messages[0].caption, "Find");
      EXPECT_EQ(dialogs.messages[0].text, "End of document reached.");
      EXPECT_EQ(editor->textCursor().position(), 0);  // the next search starts at the top
    }
  }
}

TEST_F(KestruneApcEdit, FindOptionsAndStartingPoint) {
  editor->setPlainText("abc xyz ABC\nabc abcd");
  struct Case {
    const char* text;
    bool matchCase;
    bool wholeWord;
    int caret;
    std::pair<int, int> selected;
  };
  const Case cases[] = {
      {"ABC", true, false, 0, {8, 3}},    // match case skips "abc"
      {"abc", false, true, 13, {-1, 0}},  // whole word: "abcd" is not a hit, nothing after the caret
      {"abc", false, true, 9, {12, 3}},   // from the caret, not from the top
      {"xyz", false, false, 5, {-1, 0}},  // before the caret only: not found
  };
  // All three options and the caret are set anew in every case, so no case inherits the previous
  // one's state.
  for (const Case& c : cases) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(c.caret);
    editor->setTextCursor(cursor);
    find->setFindText(c.text);
    find->setMatchCase(c.matchCase);
    find->setWholeWord(c.wholeWord);
    dialogs.messages.clear();
    Invoke(form.get(), "onFindNext");
    EXPECT_EQ(selection(), c.selected) << c.text << " from " << c.caret;
    // A miss is reported by exactly one message, a hit by none.
    EXPECT_EQ(dialogs.messages.size(), c.selected.first < 0 ? 1u : 0u) << c.text;
  }
}

TEST_F(KestruneApcEdit, FindButtonTakesTheSelectionAsText) {
  editor->setPlainText("M31 field");
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(0);
  // Selects "M31", positions 0 to 3, by anchoring at 0 and moving with KeepAnchor.
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  editor->setTextCursor(cursor);
  Control<QPushButton>(*form, "Button4")->click();
  EXPECT_EQ(find->findText(), "M31");
  EXPECT_TRUE(find->isVisible());
  // Hidden again so the shown dialog does not outlive the check.
  find->hide();
}

TEST_F(KestruneApcEdit, LoadSaveAndRefresh) {
  const std::string source = base.path() + "outside.apc";
  // The source lies outside the APC folder and uses CR LF line ends; after loading, the editor
  // shows the same lines with LF only.
  ASSERT_TRUE(kestrune_test::WriteFileBytes(source, "NEWFIELD  1h 2m 3s  10d 0m 0s\r\n     0    1  2  3.000   10  0  0.000    0.0    0.0    9.000    0.0  -\r\n"));
  dialogs.openFileAnswers = {QString::fromStdString(source)};
  Control<QPushButton>(*form, "Button1")->click();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Open APC file...");
  EXPECT_EQ(dialogs.requests[0].folder.toStdString(), form->folders().apcFolder);
  EXPECT_TRUE(dialogs.requests[0].filter.contains("*.APC"));
  EXPECT_EQ(editor->toPlainText(),
            "NEWFIELD  1h 2m 3s  10d 0m 0s\n     0    1  2  3.000   10  0  0.000    0.0    0.0    9.000    0.0  -\n");

  // Mark a comparison star and save into the APC folder: CR LF lines.
  QString text = editor->toPlainText();
  // Marks the star's last column with c in place of the dash.
  text.replace("0.0  -", "0.0  c");
  editor->setPlainText(text);
  const std::string saved = form->folders().apcFolder + "newfield.apc";
  dialogs.saveAnswers = {QString::fromStdString(saved)};
  Control<QPushButton>(*form, "Button3")->click();
  EXPECT_EQ(dialogs.requests.back().title, "Save APC file..");
  EXPECT_EQ(dialogs.requests.back().defaultSuffix, "apc");
  // Saving writes CR LF line ends back, although the editor holds LF only.
  EXPECT_EQ(kestrune_test::ReadFileBytes(saved),
            "NEWFIELD  1h 2m 3s  10d 0m 0s\r\n     0    1  2  3.000   10  0  0.000    0.0    0.0    9.000    0.0  c\r\n");
  // The list learns of it only through "Refresh".
  EXPECT_TRUE(listNames().empty());
  // The list shows "NEWFIELD", the name from the file's first line, not the lower-case file name.
  Control<QPushButton>(*form, "Button2")->click();
  EXPECT_EQ(listNames(), std::vector<std::string>{"NEWFIELD"});

  // A file that cannot be read is reported, the text stays.
  dialogs.openFileAnswers = {QString::fromStdString(base.path() + "missing.apc")};
  Control<QPushButton>(*form, "Button1")->click();
  // The earlier steps produced no messages, so the failed load gives the first and only one.
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].caption, "I/O Error");
  EXPECT_TRUE(editor->toPlainText().startsWith("NEWFIELD"));
}

TEST_F(KestruneApcEdit, CreateApcLoadsTheFileAndRefreshesTheList) {
  auto set = [&](const char* name, int value) { Control<QSpinBox>(*form, name)->setValue(value); };
  // Initial creator values.
  EXPECT_EQ(Control<QSpinBox>(*form, "CSpinEdit1")->value(), 12);
  EXPECT_EQ(Control<QSpinBox>(*form, "CSpinEdit4")->value(), 42);
  EXPECT_EQ(Control<QSpinBox>(*form, "CSpinEdit4")->minimum(), -89);
  EXPECT_EQ(Control<QLineEdit>(*form, "Edit4")->text(), "6");
  EXPECT_EQ(Control<QLineEdit>(*form, "Edit5")->text(), "4");
  EXPECT_EQ(Control<QLineEdit>(*form, "Edit6")->text(), "10");

  // Edit7 holds the field name; the spin boxes get the values that reappear in the header line
  // checked at the end.
  Control<QLineEdit>(*form, "Edit7")->setText("RTAnd");
  set("CSpinEdit1", 23);
  set("CSpinEdit2", 11);
  set("CSpinEdit3", 2);
  set("CSpinEdit4", 53);
  set("CSpinEdit5", 2);

  // No CATALOGS yet: the creator's I/O error.
  Control<QPushButton>(*form, "Button5")->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].caption, "I/O Error");
  // With no CATALOGS folder, both catalogue paths are named in one message.
  EXPECT_EQ(dialogs.messages[0].text.toStdString(), "Cannot open files!\n" + base.path() +
                                                        "CATALOGS/tycho2.cat\n" + base.path() +
                                                        "CATALOGS/gcvs.cat");

  fs::create_directories(base.path() + "CATALOGS");
  // Copies the demo catalogues found under KESTRUNE_SOURCE_DIR, so the second try finds both
  // files.
  fs::copy(fs::path(KESTRUNE_SOURCE_DIR) / "demo/rtand/CATALOGS", base.path() + "CATALOGS");
  dialogs.messages.clear();
  Control<QPushButton>(*form, "Button5")->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].caption, "Results");
  EXPECT_TRUE(dialogs.messages[0].text.startsWith("Extracted: ")) << dialogs.messages[0].text.toStdString();
  // The file name is the field name in lower case, while the header and the list keep "RTAnd" as
  // typed.
  EXPECT_TRUE(fs::exists(base.path() + "APCs/rtand.apc"));
  EXPECT_TRUE(editor->toPlainText().startsWith("RTAnd 23h11m12s  53d 2m 0s\n"));
  EXPECT_EQ(listNames(), std::vector<std::string>{"RTAnd"});
}

TEST_F(KestruneApcEdit, CreateApcRefusesBadInputsBeforeWriting) {
  struct Case {
    const char* name;
    const char* box;
    const char* caption;
  };
  // The first three names fail the window's name check under the "Create APC" caption; the fourth
  // name is valid, but its box value is not a number and is reported under "Error".
  const Case cases[] = {
      {"../escape", "6", "Create APC"},
      {"", "6", "Create APC"},
      {"RT And", "6", "Create APC"},  // read back as "RT": no frame could find it
      {"Good", "six", "Error"},
  };
  for (const Case& c : cases) {
    Control<QLineEdit>(*form, "Edit7")->setText(c.name);
    Control<QLineEdit>(*form, "Edit4")->setText(c.box);
    dialogs.messages.clear();
    Control<QPushButton>(*form, "Button5")->click();
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
    EXPECT_EQ(dialogs.messages[0].caption, c.caption) << c.name;
  }
  EXPECT_FALSE(fs::exists(base.path() + "escape.apc"));
  // fs::is_empty throws for a missing folder, so this also requires the APCs folder to exist, with
  // nothing written in it.
  EXPECT_TRUE(fs::is_empty(base.path() + "APCs"));
}

// An existing catalogue holds the user's comparison marks: the window asks
// before replacing it, and the marks of stars in both files carry over.
TEST_F(KestruneApcEdit, CreateApcAsksBeforeReplacingAndKeepsTheMarks) {
  fs::create_directories(base.path() + "CATALOGS");
  fs::copy(fs::path(KESTRUNE_SOURCE_DIR) / "demo/rtand/CATALOGS", base.path() + "CATALOGS");
  Control<QLineEdit>(*form, "Edit7")->setText("RTAND");
  Control<QSpinBox>(*form, "CSpinEdit1")->setValue(23);
  Control<QSpinBox>(*form, "CSpinEdit2")->setValue(11);
  Control<QSpinBox>(*form, "CSpinEdit4")->setValue(53);
  Control<QPushButton>(*form, "Button5")->click();
  // The first creation finds no file to replace, so no question is asked.
  ASSERT_TRUE(dialogs.questions.empty());
  const std::string path = base.path() + "APCs/rtand.apc";
  // Mark the third and fourth star rows c.
  std::string text = kestrune_test::ReadFileBytes(path);
  std::vector<size_t> lineStarts = {0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') lineStarts.push_back(i + 1);
  ASSERT_GT(lineStarts.size(), 6u);
  for (int row : {3, 4}) text[lineStarts[static_cast<size_t>(row) + 1] - 3] = 'c';
  {
    // Written in binary so the line ends stay exactly as read.
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  // "No" leaves the file as it was.
  dialogs.messages.clear();
  dialogs.questionAnswers = {false};
  Control<QPushButton>(*form, "Button5")->click();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  // The question names the file that would be replaced.
  EXPECT_NE(dialogs.questions[0].text.toStdString().find(path), std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(kestrune_test::ReadFileBytes(path), text);

  // "Yes" makes it anew; the marked stars are in both and stay marked.
  dialogs.questionAnswers = {true};
  Control<QPushButton>(*form, "Button5")->click();
  // The question log is not cleared, so the second answer makes the count 2; the single message is
  // the results report.
  ASSERT_EQ(dialogs.questions.size(), 2u);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.indexOf("Kept 2 of 2 comparison star marks"), -1)
      << dialogs.messages[0].text.toStdString();
  // Recreating with the same inputs and carrying over both marks gives back the marked file byte
  // for byte.
  EXPECT_EQ(kestrune_test::ReadFileBytes(path), text);
}

}  // namespace
