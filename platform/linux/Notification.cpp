// The silent refresh's notices as desktop notifications: the freedesktop Notifications service
// on the session bus, asked without waiting for its answer.

#include "Desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

bool NotifyWithoutWaiting(const std::string& text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return true; // no session bus: standard error alone tells it
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The body may be read as markup: paths with "&" or "<" stay as they are.
    const QString body = QString::fromLocal8Bit(text.c_str()).toHtmlEscaped();
    // The application's desktop entry and icon, by its id.
    const QString id = QStringLiteral(DORVANE_APP_ID);
    const QVariantMap hints{{QStringLiteral("desktop-entry"), id}};
    notify << QStringLiteral("Dorvane") << 0u << id << QStringLiteral("Dorvane") << body
           << QStringList() << hints << -1;
    // Sent, not called: a service that is slow, missing or never answers holds up nothing.
    bus.send(notify);
    return true;
}
