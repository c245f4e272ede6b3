#pragma once

#include "app/screens/chat/message_row_setting.h"
#include "features/chat/conversation/timeline_rows.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct ChatState;
class PbxButton;
class PbxSpinner;
class ThreadSkeleton;
class ProviderContainer;
struct ConversationState;

// A conversation's messages, unsent messages and calls as one list read from the oldest at the
// top to the newest at the bottom. Its position is an anchor row and the distance of that row's
// bottom edge (the centre line) below the bottom of the view, never an offset from the top, so
// rows arriving below the anchor or an older page landing above it move nothing on screen.
// While the user is at the newest row the list follows new rows; away from it, new rows collect
// below and "New messages" is offered; after a jump the target row stands at the bottom with a
// focus border and "Go to the latest" returns. Within 320 px of the oldest row it asks for the
// older page; within 32 px of the newest it is at the bottom again. Only rows within two
// screens of the view have widgets, keyed by the row's key, so an unsent bubble keeps its
// widget when the PBX's copy arrives. The parent must already sit below a localisation scope.
class ConversationTimeline : public QWidget
{
    Q_OBJECT
public:
    ConversationTimeline(ProviderContainer &container, QString conversationId,
                         QWidget *parent = nullptr);
    ~ConversationTimeline() override;

    // What the host's bubbles do; none leaves a bubble without that action.
    void setOnActions(std::function<void(const TimelineBubble &, const BubbleAnchor &)> onActions);
    void setOnReact(std::function<void(const Message &, ReactionKind)> onReact);
    // The router's visible location, which tells the thread open in the side panel.
    void setLocation(const QString &location);

    // Back to the newest row (after a send, or from "New messages").
    void goToBottom();
    // A new jump is on its way: its target anchors again even when it is the one shown before.
    void forgetJump() { m_jumpShown.reset(); }
    // Scrolls by `pixels` towards older rows (negative: towards newer), as a wheel does.
    void scrollBy(qreal pixels);

    const QList<TimelineRow> &rows() const { return m_rows; }
    QString anchorKey() const { return m_anchorKey; }
    bool atBottom() const { return m_atBottom; }
    // The widget of a row while it is built, else null.
    QWidget *rowWidget(const QString &key) const;
    int builtCount() const { return int(m_built.size()); }
    // The floating button, while one is offered.
    PbxButton *floatingButton() const;
    PbxSpinner *spinner() const { return m_spinner; }
    // Shown while the first page loads.
    ThreadSkeleton *skeleton() const { return m_skeleton; }

Q_SIGNALS:
    // After each refresh of the rows and each change of the at-bottom state.
    void viewChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Where the walk from the placing row ended, in the view's coordinates: the oldest row's
    // top and the newest row's bottom, when the walk reached them.
    struct Extent
    {
        std::optional<qreal> oldestTop;
        std::optional<qreal> newestBottom;
    };

    void scheduleRefresh();
    void refresh();
    // What every row is built with, from the chat state and own actor this refresh read.
    MessageRowSetting setting(const ChatState &chat, const std::optional<QString> &me) const;
    void updateWidgets(const QList<TimelineRow> &previous);
    QWidget *build(const TimelineRow &row);
    int heightOf(qsizetype index);
    Extent place();
    // Places the rows, keeps them on screen and moves the placing row into the view.
    Extent relayout();
    // The scroll listener: older pages near the top, the bottom state near the bottom.
    void scrolled(const Extent &extent);
    void rejoinBottom();
    bool hasNewBelow() const;
    void updateFloatingButton();
    void reachBack(ChatTime start);

    ProviderContainer &m_container;
    QString m_conversationId;
    std::function<void(const TimelineBubble &, const BubbleAnchor &)> m_onActions;
    std::function<void(const Message &, ReactionKind)> m_onReact;
    QString m_location;
    bool m_refreshPending = false;

    // What the message rows share, as of the last refresh.
    MessageRowSetting m_setting;
    QList<TimelineRow> m_rows;
    QHash<QString, qsizetype> m_indexOf;
    std::optional<qint64> m_aroundSeq;
    bool m_hasNewer = false;
    bool m_loadingOlder = false;

    // The list's anchor: the newest row while at the bottom, else the row that was newest when the
    // user left the bottom (or the jump's target). New rows below it make "New messages".
    QString m_anchorKey;
    bool m_atBottom = true;
    // The row the layout is placed from, and how far its bottom edge lies below the view's
    // bottom edge. At the bottom (and right after a jump) it is the anchor; while the user
    // scrolls it moves to the row at the bottom edge, so placing walks only rows near the view.
    QString m_placingKey;
    qreal m_offset = 0;
    std::optional<qint64> m_jumpShown;
    std::optional<ChatTime> m_reachedBackTo;

    QHash<QString, QWidget *> m_built;
    QHash<QString, int> m_heights;
    int m_heightsWidth = -1;
    PbxSpinner *m_spinner;
    ThreadSkeleton *m_skeleton;
    PbxButton *m_latest;
    PbxButton *m_newMessages;
};

} // namespace halvestra
