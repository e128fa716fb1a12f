#pragma once

#include <memory>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace quorvals {

// The most a list may be: the longest real ones are a few megabytes.
constexpr qint64 kMaxListBytes = qint64(256) << 20;

// How an input is named in messages.
std::string placeName(const std::string& path);

// Inputs the user names are reached by the bytes of the name as given, never through a QString,
// so that a name in any encoding is found. Only a regular file, or standard input as "-", is
// read: a FIFO or a device would block or never end. Throws std::runtime_error
// "Cannot open file "<path>". <reason>" or ""<path>" is not a regular file".
std::unique_ptr<QFile> openInput(const std::string& path);

// The whole of an input, refused when it is larger than `limit` bytes.
QByteArray readInput(const std::string& path, qint64 limit);

} // namespace quorvals
