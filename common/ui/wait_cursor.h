// The busy cursor over the whole application while an object of this class
// lives: shown for a long step, taken away however the step ends.
#pragma once

#include <QApplication>

namespace tellwyn {

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace tellwyn
