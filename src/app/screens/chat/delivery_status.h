#pragma once

#include "features/chat/conversation.h"
#include "features/chat/conversation/timeline_rows.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

class AppLocalizations;
class DeviceCopy;
class PbxText;

// Why an unsent message was refused, as the user can act on it; none for a code without advice.
std::optional<QString> outboxFailureReason(const AppLocalizations &l10n, const DeviceCopy &copy,
                                           const OutboxEntry &entry);
// Whether the peer of a direct conversation has read up to the message.
bool readByPeer(const std::optional<Conversation> &conversation, const TimelineBubble &bubble);

// Where an own message stands: "<time>, sent" or "<time>, read" once delivered, "Sending" while
// unsent, or "Not sent" with the reason and a Retry button, announced when it appears. The time
// is the bubble's "Hm" text. The parent must already sit below a localisation scope.
class DeliveryStatus : public QWidget
{
    Q_OBJECT
public:
    DeliveryStatus(const TimelineBubble &bubble, const std::optional<Conversation> &conversation,
                   const QString &time, bool desktop, std::function<QColor()> color,
                   std::function<void()> onRetry, QWidget *parent);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void arrange(int width) const;

    enum class Form { delivered, sending, failed } m_form;
    QString m_text;
    char32_t m_glyph = 0;
    std::function<QColor()> m_color;
    bool m_desktop = false;
    QWidget *m_retry = nullptr;
    PbxText *m_failedText = nullptr;
};

} // namespace halvestra
