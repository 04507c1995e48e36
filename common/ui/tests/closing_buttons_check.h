// A table check for the buttons that close the programs' small dialogs,
// shared by the window tests of the viewer and the database.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <initializer_list>
#include <string>

namespace tellwyn::testing {

struct ClosingButtonCase {
  QDialog* dialog;
  const char* name;     // the button's object name
  const char* caption;  // its text, with any '&'
  bool isDefault;       // the button Enter presses
  int result;           // QDialog::Accepted or QDialog::Rejected after a click
};

// Finds each button by its object name, checks its caption and whether it
// is the default one, clicks it and checks how it closed its dialog.
inline void ExpectClosingButtons(std::initializer_list<ClosingButtonCase> cases) {
  for (const ClosingButtonCase& c : cases) {
    const std::string what = c.dialog->objectName().toStdString() + " " + c.name;
    auto* button = c.dialog->findChild<QPushButton*>(QString::fromLatin1(c.name));
    ASSERT_NE(button, nullptr) << what;
    EXPECT_EQ(button->text().toStdString(), c.caption) << what;
    EXPECT_EQ(button->isDefault(), c.isDefault) << what;
    c.dialog->setResult(-1);
    button->click();
    EXPECT_EQ(c.dialog->result(), c.result) << what;
  }
}

}  // namespace tellwyn::testing
