// File names between Qt's strings and the std::string paths the cores take,
// in the file system's own encoding (not assumed to be UTF-8).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace tellwyn {

inline std::string ToPath(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }

inline QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace tellwyn
