#pragma once

#include <QString>

#include <optional>

namespace halvestra {

// Every location of the app, by name. The builders put each id into its path as one segment
// (percent-encoded, "." and ".." too), so no id can reach another page; the router's matchers
// decode them.
namespace Routes {

QString splash();
QString offline();
QString connect();
QString connectScan();
QString connectConfirm();
QString connectAddress();
QString pairLink();
QString login();

QString call();
QString callTransfer();
QString callAdd();

QString history();
QString historyCall();
QString dialer();
QString conferences();
QString voicemail();
QString queues();
QString contacts();
QString account();

QString chat();
QString newGroup();
QString chatSearch();
QString conversation(const QString &id);
QString conversationDetails(const QString &id);
QString thread(const QString &id, const QString &rootId);

QString files();
QString folder(const QString &spaceId, const std::optional<QString> &folderId = std::nullopt);
QString trash(const QString &spaceId);

// The router's patterns of the locations with ids.
namespace Pattern {
QString conversation();
QString conversationDetails();
QString thread();
QString folder();
QString trash();
} // namespace Pattern

} // namespace Routes

} // namespace halvestra
