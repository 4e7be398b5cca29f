// The visible state of an object, told on the accessibility bus beside the bridge's change of showing.
#include "ui/AccessibleBus.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace {

// Qt's bridge connects to the accessibility bus under this name, and names each object it serves by
// its unique id under this path; a state change comes from the object's own path and connection.
const QString BridgeConnection = QStringLiteral("a11y");
const QString ObjectPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");

} // namespace

void AnnounceVisibleState(QAccessibleInterface* iface) {
    if (!iface || !iface->isValid() || !QAccessible::isActive())
        return;
    const QDBusConnection bus(BridgeConnection);
    if (!bus.isConnected())
        return;
    QDBusMessage changed = QDBusMessage::createSignal(
        ObjectPathPrefix + QString::number(QAccessible::uniqueId(iface)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    // The event's kind, its value, a second value and a payload that this kind leaves unused, and the
    // event's properties (none).
    changed << QStringLiteral("visible") << (iface->state().invisible ? 0 : 1) << 0
            << QVariant::fromValue(QDBusVariant(0)) << QVariantMap();
    bus.send(changed);
}
