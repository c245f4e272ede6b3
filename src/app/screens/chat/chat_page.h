#pragma once

#include "features/chat/actor_ref.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace halvestra {

class PbxInfoBanner;
class Composer;
class ProviderContainer;
class TypingLine;

// The column a conversation or thread page stands in, top to bottom: the phone's problem
// banner, the page's header, the chat's offline banner, the body, who is typing, and either the
// notice that the peer has left or the composer's place. The body shows the page's own list
// (kept) or, in its place, a view of the moment (the gone, failure, empty or loading view, made
// anew for each state). The parent must already sit below a localisation scope.
class ChatPage : public QWidget
{
    Q_OBJECT
public:
    QWidget *header() const { return m_header; }
    // The view in the body now.
    QWidget *body() const;
    TypingLine *typingLine() const { return m_typing; }
    // Shown instead of the composer when the direct peer has left.
    PbxInfoBanner *departedBanner() const { return m_departed; }
    // The place of the composer under the list; shown only while writing here is possible.
    QWidget *composerSlot() const { return m_composerSlot; }
    // The composer in its place; none until the page has placed it.
    Composer *composer() const { return m_composer; }

protected:
    ChatPage(ProviderContainer &container, QWidget *parent);

    // Takes the changes of one turn of the event loop in one refresh.
    void scheduleRefresh();
    // Shows the page as its state stands now.
    virtual void refresh() = 0;

    // Makes the composer of this page (a thread's when a root is given) in its place.
    void placeComposer(const QString &conversationId, const std::optional<QString> &threadRootId,
                       std::function<void()> onSent);
    // Replaces the header.
    void setHeader(QWidget *header);
    // Where the body's views are made.
    QWidget *bodyArea() const { return m_bodyArea; }
    // The page's own list, which stays in the body across states.
    void keepInBody(QWidget *list);
    // Shows the kept list, or a view of the moment in place of the one before.
    void showInBody(QWidget *view);
    // The page's place is gone: the sentences and the way back to the conversations.
    void showGone(const QString &title, const QString &body);
    // The page could not load: the sentence (offline, or the page's own) and its retry.
    void showFailure(bool offline, const QString &failed, std::function<void()> retry);
    // The foot follows the page: typers unless gone; for a known place to write, the departed
    // notice or the composer.
    void showFoot(const QList<ActorRef> &typers, bool gone, bool writable, bool departed);

private:
    ProviderContainer &m_container;
    bool m_refreshPending = false;
    QVBoxLayout *m_headerHolder;
    QWidget *m_header = nullptr;
    QWidget *m_bodyArea;
    QStackedLayout *m_bodyStack;
    QWidget *m_kept = nullptr;
    QWidget *m_moment = nullptr;
    TypingLine *m_typing;
    PbxInfoBanner *m_departed;
    QWidget *m_composerSlot;
    Composer *m_composer = nullptr;
};

} // namespace halvestra
