// The controls of the database windows, found by their object names as a
// user script would find them. A missing or ambiguous name fails the test
// instead of crashing it or reaching the wrong control.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace morvane::testing {

template <typename T>
T* Child(const QObject& parent, const char* name) {
  const QList<T*> found = parent.findChildren<T*>(QString::fromLatin1(name));
  if (found.isEmpty()) throw std::runtime_error(std::string("no control named ") + name);
  if (found.size() > 1) throw std::runtime_error(std::string("several controls named ") + name);
  return found.front();
}

template <typename T>
T* Child(const QObject* parent, const char* name) {
  return Child<T>(*parent, name);
}

}  // namespace morvane::testing
