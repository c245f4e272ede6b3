#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace halvestra {

// On the desktop channel a kind travels as its name.
enum class DesktopNoticeKind { call, message };
QString toWire(DesktopNoticeKind kind);

// A system notice as its poster builds it; a later notice with the same id replaces it.
struct DesktopNotice
{
    QString id;
    DesktopNoticeKind kind = DesktopNoticeKind::message;
    QString title;
    QString body;
    std::optional<QString> answer;  // label of the accept button (call notices)
    std::optional<QString> decline; // label of the reject button (call notices)
    bool silent = false;            // message notices only; call notices never sound
    bool operator==(const DesktopNotice &) const = default;
};

// Declared in this order: a click on the notice itself, then its two buttons.
enum class DesktopNoticeAction { open, answer, decline };
// "answer" and "decline" are the buttons; any other value, or none, is a click on the notice.
DesktopNoticeAction parseDesktopNoticeAction(const QString &wire);

struct DesktopNoticeEvent
{
    QString id;
    DesktopNoticeAction action = DesktopNoticeAction::open;
    bool operator==(const DesktopNoticeEvent &) const = default;
};

} // namespace halvestra

Q_DECLARE_METATYPE(halvestra::DesktopNoticeEvent)
