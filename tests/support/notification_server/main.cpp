// A notification server for tests, in a process of its own on the session bus it is given. It
// records every call as one JSON line on its output and takes commands, one per input line:
//   invoke <id> <action-key>   emits ActionInvoked
//   dismiss <id>               emits NotificationClosed with reason 2 (dismissed by the user)
//   hold / release             keeps the answers to Notify back, then sends them
// It prints "ready" once it owns org.freedesktop.Notifications.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

namespace {

const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// Stdout to a pipe is buffered in blocks, so without the flush a test waiting for a line would not
// see it. Compact JSON escapes line breaks inside strings, which keeps each record on one line.
void print(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonValue hintValue(const QVariant &value)
{
    // JSON has no byte type, so a D-Bus byte is widened by hand: a hint of byte 2 is recorded as
    // the number 2.
    if (value.typeId() == QMetaType::UChar)
        return int(value.value<uchar>());
    return QJsonValue::fromVariant(value);
}

// D-Bus calls and test commands share the set of live ids. It decides whether an id can be
// replaced and whether closing it emits a signal, so closing the same notification twice is
// signalled once.
class Server : public QDBusVirtualObject
{
public:
    explicit Server(QDBusConnection bus)
        : m_bus(std::move(bus))
    {}

    QString introspect(const QString &) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" "
            "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" "
            "direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"as\" "
            "direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" "
            "direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/><arg "
            "type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/><arg type=\"s\" "
            "direction=\"out\"/></method>"
            "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
            "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // D-Bus lets a caller leave the interface out, so an empty one is accepted. False hands
        // the message back to QtDBus, which answers introspection itself with the text from
        // introspect().
        if (message.interface() != interface && !message.interface().isEmpty())
            return false;
        const QString member = message.member();
        const QVariantList args = message.arguments();
        QJsonObject record{{QStringLiteral("call"), member}};
        if (member == QLatin1String("Notify") && args.size() == 8) {
            const uint replaces = args.at(1).toUInt();
            // Zero asks for a new notification. With ids up to 4 given out, replacing a live 3
            // keeps 3, while replacing a closed 3 or an unknown 9 gives 5. Ids start at 1, which
            // leaves zero free for that meaning.
            const uint id = replaces && m_live.contains(replaces) ? replaces : ++m_lastId;
            m_live.insert(id);
            QJsonObject hints;
            // Maps arrive unread off the wire.
            const auto hintMap = qdbus_cast<QVariantMap>(args.at(6));
            for (auto it = hintMap.cbegin(); it != hintMap.cend(); ++it)
                hints.insert(it.key(), hintValue(it.value()));
            record.insert(QStringLiteral("app"), args.at(0).toString());
            record.insert(QStringLiteral("replaces"), qint64(replaces));
            record.insert(QStringLiteral("icon"), args.at(2).toString());
            record.insert(QStringLiteral("summary"), args.at(3).toString());
            record.insert(QStringLiteral("body"), args.at(4).toString());
            record.insert(QStringLiteral("actions"),
                          QJsonArray::fromStringList(args.at(5).toStringList()));
            record.insert(QStringLiteral("hints"), hints);
            record.insert(QStringLiteral("timeout"), args.at(7).toInt());
            record.insert(QStringLiteral("id"), qint64(id));
            print(QJsonDocument(record).toJson(QJsonDocument::Compact));
            // The record is already printed, so a test sees the call even while its answer is held
            // back. The id stays a uint inside the variant because the out argument is declared as
            // type u.
            const QDBusMessage reply = message.createReply(QVariant::fromValue(id));
            if (m_holding)
                m_held.append(reply);
            else
                connection.send(reply);
            return true;
        }
        if (member == QLatin1String("CloseNotification") && args.size() == 1) {
            const uint id = args.at(0).toUInt();
            record.insert(QStringLiteral("id"), qint64(id));
            print(QJsonDocument(record).toJson(QJsonDocument::Compact));
            // An id that is not live is answered too, but only a live one is followed by the
            // signal, with reason 3: closed by a call to CloseNotification.
            connection.send(message.createReply());
            if (m_live.remove(id))
                closed(id, 3);
            return true;
        }
        if (member == QLatin1String("GetCapabilities")) {
            print(QJsonDocument(record).toJson(QJsonDocument::Compact));
            const QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body"),
                                           QStringLiteral("body-markup")};
            connection.send(message.createReply(capabilities));
            return true;
        }
        if (member == QLatin1String("GetServerInformation")) {
            print(QJsonDocument(record).toJson(QJsonDocument::Compact));
            // Each entry of a QVariantList becomes an out argument of its own, four here, whereas
            // the capabilities above go out as one string list.
            connection.send(message.createReply(
                QVariantList{QStringLiteral("recorder"), QStringLiteral("halvestra-tests"),
                             QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        return false;
    }

    void command(const QByteArray &line)
    {
        const QList<QByteArray> words = line.trimmed().split(' ');
        // The id is not checked against m_live, so an action can be invoked on a notification
        // already closed. An action key containing a space makes more than three words and emits
        // nothing.
        if (words.value(0) == "invoke" && words.size() == 3) {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
            signal << words.at(1).toUInt() << QString::fromUtf8(words.at(2));
            m_bus.send(signal);
        } else if (words.value(0) == "dismiss" && words.size() == 2) {
            if (m_live.remove(words.at(1).toUInt()))
                closed(words.at(1).toUInt(), 2);
        } else if (words.value(0) == "hold") {
            m_holding = true;
        } else if (words.value(0) == "release") {
            m_holding = false;
            // Taking the list out leaves m_held empty, so a second release sends nothing twice.
            // The answers go out in the order the calls came.
            for (const QDBusMessage &reply : std::exchange(m_held, {}))
                m_bus.send(reply);
        }
        // Printed for every line, even one that matched no command: it confirms that the line was
        // handled, not that a signal was sent.
        print("done " + line.trimmed());
    }

private:
    void closed(uint id, uint reason)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(path, interface, QStringLiteral("NotificationClosed"));
        signal << id << reason;
        m_bus.send(signal);
    }

    QDBusConnection m_bus;
    uint m_lastId = 0;
    QSet<uint> m_live;
    bool m_holding = false;
    QList<QDBusMessage> m_held;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Server server(bus);
    // The object is registered before the name, so a client that calls as soon as the name is
    // owned finds it there. Taking the name fails when another server on this bus already holds
    // it.
    if (!bus.registerVirtualObject(path, &server) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        print("failed");
        return 1;
    }
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit(); // the test is gone
            return;
        }
        pending.append(buffer, n);
        // A read can end in mid-line or carry several commands. With "hold", a newline and "rel"
        // pending, hold runs and "rel" stays until a later read brings the rest.
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            server.command(pending.left(end));
            pending.remove(0, end + 1);
        }
    });
    print("ready");
    return QCoreApplication::exec();
}
