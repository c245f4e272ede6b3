#pragma once

#include "features/chat/conversation.h"
#include "features/chat/message.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvestra {

class ForwardTargetRow;
class PbxButton;
class PbxSearchField;
class PbxSpinner;
class PbxText;
class PbxTextArea;
class ProviderContainer;

// Whether a conversation's name holds the query, both folded; a blank query matches every one.
bool forwardMatches(const Conversation &conversation, const QString &query);

// Sends one message on to up to five of the user's conversations, with a comment. Every request
// of one screen carries the same client message id, so a retry never delivers a copy twice; the
// targets it did not reach are listed until a retry reaches them.
class ForwardScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxTargets = 5;

    // `onClose` ends the page; with a text, the snack to show once it has gone.
    ForwardScreen(ProviderContainer &container, Message message,
                  std::function<void(std::optional<QString> snack)> onClose,
                  QWidget *parent = nullptr);
    ~ForwardScreen() override;

    const QStringList &selected() const { return m_selected; }
    const QStringList &failed() const { return m_failed; }
    int forwarded() const { return m_forwarded; }
    bool sending() const { return m_sending; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &clientMessageId() const { return m_clientMessageId; }
    QList<ForwardTargetRow *> targetRows() const;
    PbxButton *sendButton() const { return m_button; }
    PbxSearchField *searchField() const { return m_search; }
    PbxTextArea *commentField() const { return m_comment; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void rebuildPreview();
    void rebuildBody();
    void toggle(const QString &conversationId);
    void press();
    QCoro::Task<void> send(QStringList targets);
    bool filesOff() const;

    ProviderContainer &m_container;
    Message m_message;
    std::function<void(std::optional<QString>)> m_onClose;
    QStringList m_selected;
    QString m_clientMessageId;
    QString m_query;
    bool m_sending = false;
    std::optional<QString> m_error;
    QStringList m_failed;
    int m_forwarded = 0;

    PbxText *m_counter = nullptr;
    QVBoxLayout *m_preview = nullptr;
    QVBoxLayout *m_banners = nullptr;
    QWidget *m_picking = nullptr;
    PbxSearchField *m_search = nullptr;
    QVBoxLayout *m_targets = nullptr;
    PbxTextArea *m_comment = nullptr;
    QVBoxLayout *m_results = nullptr;
    PbxText *m_errorText = nullptr;
    PbxButton *m_button = nullptr;
    PbxSpinner *m_spinner = nullptr;
};

// Opens the forward screen for the message over the whole window; completes when it has closed.
QCoro::Task<void> showForwardScreen(QWidget *context, ProviderContainer &container,
                                    Message message);

} // namespace halvestra
