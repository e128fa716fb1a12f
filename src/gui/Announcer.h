#pragma once

#include <QObject>
#include <QString>

namespace quorvals {

// Tells assistive technology what changed where nothing on screen takes the focus: a
// notification (for AT-SPI, an object of role notification that shows with its message), since
// the toolkit has no announcement of its own. Not a widget, so the window's layout is untouched.
class Announcer final : public QObject {
    Q_OBJECT
public:
    explicit Announcer(QObject* parent);
    void announce(const QString& message);
    // The same, as an alert: platforms that sound alerts do so.
    void alert(const QString& message);
    const QString& message() const { return FMessage; }

private:
    QString FMessage;
};

} // namespace quorvals
