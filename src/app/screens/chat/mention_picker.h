#pragma once

#include "features/chat/conversation/mention_tokens.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace halvestra {

class PbxText;
class ProviderContainer;

// The panel over the composer that lists whom the typed "@" may mention: the conversation's
// members matching the query (never the user; a colleague who left greyed and not pickable) and,
// when the everyone word matches, the row that notifies everyone.
class MentionPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxHeight = 248;

    MentionPicker(ProviderContainer &container, QString conversationId,
                  std::optional<QString> selfId, std::function<void(ComposerMention)> onPick,
                  QWidget *parent = nullptr);

    void setQuery(const QString &query);
    const QString &query() const { return m_query; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    ProviderContainer &m_container;
    QString m_conversationId;
    std::optional<QString> m_selfId;
    std::function<void(ComposerMention)> m_onPick;
    QString m_query;
    PbxText *m_header;
    QScrollArea *m_scroll;
};

} // namespace halvestra
