/*
 * Gives each Announcer an accessible interface of role notification, with no children and its
 * current message as its name, through a factory installed once for the whole process on the first
 * construction. announce stores the message before sending events, so a screen reader that queries
 * the name on NameChanged or ObjectShow reads the new text; alert sends the same pair and then an
 * Alert.
 */
#include "Announcer.h"

#include <QAccessible>
#include <QAccessibleObject>

namespace quorvals {
namespace {

class AccessibleAnnouncer final : public QAccessibleObject {
public:
    explicit AccessibleAnnouncer(Announcer* announcer) : QAccessibleObject(announcer) {}
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<const Announcer*>(object())->message()
                                      : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

// Returns null for every other object, leaving it to the remaining factories.
QAccessibleInterface* accessibleFor(const QString& /*className*/, QObject* object) {
    if (auto* announcer = qobject_cast<Announcer*>(object))
        return new AccessibleAnnouncer(announcer);
    return nullptr;
}

void send(QObject* object, QAccessible::Event type) {
    QAccessibleEvent event(object, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

Announcer::Announcer(QObject* parent) : QObject(parent) {
    // The static's initializer runs only once, so later Announcers add no second factory.
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    (void)installed;
    setObjectName(QStringLiteral("announcer"));
}

void Announcer::announce(const QString& message) {
    FMessage = message;
    // Screen readers speak a notification when it shows; showing it again repeats it.
    send(this, QAccessible::NameChanged);
    send(this, QAccessible::ObjectShow);
}

void Announcer::alert(const QString& message) {
    announce(message);
    send(this, QAccessible::Alert);
}

} // namespace quorvals
