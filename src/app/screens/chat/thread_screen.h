#pragma once

#include "app/screens/chat/chat_page.h"
#include "features/chat/message.h"

#include <QHash>
#include <QStringList>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace halvestra {

class PbxSpinner;
class PbxText;
class ProviderContainer;
class ThreadRoot;

// The page of one thread, keyed by the id it was opened with: its header (a pane's close
// button on the desktop, a back button on a phone), the message it started from, the count of
// its replies and the replies themselves, newest at the bottom, older ones loading within
// 320 px of the top; who is typing in it and, while writing is possible, the composer's place.
// Its rows offer no thread of their own. The parent must already sit below a localisation scope.
class ThreadScreen : public ChatPage
{
    Q_OBJECT
public:
    ThreadScreen(ProviderContainer &container, QString conversationId, QString rootId,
                 QWidget *parent = nullptr);
    ~ThreadScreen() override;

    QScrollArea *replyList() const { return m_list; }
    ThreadRoot *root() const { return m_root; }
    QString repliesHeader() const;
    // The line of a thread without replies, while shown.
    PbxText *emptyLine() const { return m_empty; }
    PbxSpinner *spinner() const { return m_spinner; }
    // The keys of the rows shown, oldest first.
    QStringList rowKeys() const { return m_order; }
    QWidget *rowWidget(const QString &key) const { return m_rows.value(key); }

    // To the newest reply (the composer calls it after a send).
    void toBottom();

private:
    enum class BodyKind { list, gone, loading, failed, offline };

    void refresh() override;
    void updateHeader(const std::optional<QString> &conversationName);
    void showBody(BodyKind kind);
    void updateRoot(const Message &root, bool departed);
    void scrolled(int value);

    ProviderContainer &m_container;
    QString m_id;
    QString m_rootId;
    bool m_desktop;

    bool m_headerMade = false;
    std::optional<QString> m_headerName;

    std::optional<BodyKind> m_bodyKind;
    QScrollArea *m_list;
    QVBoxLayout *m_rootHolder;
    ThreadRoot *m_root = nullptr;
    std::optional<std::pair<Message, bool>> m_rootShown;
    PbxText *m_count;
    PbxText *m_empty;
    PbxSpinner *m_spinner;
    QVBoxLayout *m_rowColumn;
    QHash<QString, QWidget *> m_rows;
    QStringList m_order;
    // How far the view stood above the newest reply before the rows changed.
    int m_fromBottom = 0;
};

} // namespace halvestra
