#pragma once

#include <QString>

class QWidget;

namespace quorvals {

// The standard error box: critical icon, the application's title, the message, one OK button.
class ErrorBox {
public:
    // The executable's file name, as the program was started by it, up to its first full stop,
    // lower case after the first letter.
    static QString title();
    static QString titleFor(const QString& executableName);
    // The message, with a full stop added when its last character sorts above ".".
    static QString text(const QString& message);
    static void show(QWidget* parent, const QString& message);
};

} // namespace quorvals
