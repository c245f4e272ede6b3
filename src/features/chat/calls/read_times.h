#pragma once

#include "runtime/clock/chat_time.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace halvestra {

struct Conversation;

// The time of the message at a conversation's read position, by read key ("<id>:<seq>"), as
// found in the cache, for the conversations whose missed calls are counted; it follows them on
// its own. Each key is looked up once while they are counted, found or not.
class ReadTimes : public StateController<QMap<QString, ChatTime>>
{
    Q_OBJECT
public:
    explicit ReadTimes(ProviderContainer &container);
    ~ReadTimes() override;

    static QString keyOf(const QString &conversationId, qint64 seq);

    // Looks up the read positions of the conversations with unread messages.
    void need(const QList<Conversation> &conversations);

private:
    QCoro::Task<void> look(QString conversationId, qint64 readSeq, QString key);

    ProviderContainer &m_container;
    QSet<QString> m_looked;
};

extern const ControllerProvider<ReadTimes> readTimesProvider;

} // namespace halvestra
