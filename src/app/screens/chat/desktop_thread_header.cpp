/*
 * Builds a fixed bar with a heading, an optional second line and a close button, and paints its
 * own ground and bottom border. Nothing is updated after construction: another conversation name
 * needs a new header. Closing is left wholly to the callback.
 */
#include "app/screens/chat/desktop_thread_header.h"

#include "app/screens/chat/chat_header_title.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>

namespace halvestra {

DesktopThreadHeader::DesktopThreadHeader(const std::optional<QString> &conversationName,
                                         std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-thread-header"));
    setFixedHeight(barHeight);
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *title = newPbxText(l10n.chatThread(), [](const PbxTheme &t) {
        return t.text.titleSmall.withColor(t.colors.text);
    });
    title->setHeading(true);
    // Stays null without a conversation name, and ChatHeaderTitle then gets the heading alone.
    PbxText *name = nullptr;
    if (conversationName) {
        name = newPbxText(*conversationName, [](const PbxTheme &t) {
            return t.text.bodySmall.resized(13, 18).withColor(t.colors.textMuted);
        });
        name->setObjectName(QStringLiteral("thread-conversation-name"));
        name->setMaxLines(1);
    }
    auto *row = new QHBoxLayout(this);
    // The lowest pixel row is kept free for the border, as in the conversation header.
    row->setContentsMargins(20, 0, 12, 1);
    row->addWidget(new ChatHeaderTitle(title, name, this), 1);
    auto *close =
        new DesktopIconButton(lucide::x, l10n.chatCloseThread(), std::move(onClose), 18, this);
    close->setObjectName(QStringLiteral("thread-close"));
    row->addWidget(close);
}

void DesktopThreadHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const PbxColors &c = pbxColorsOf(this);
    // The ground goes first because it covers the full rectangle, including the row at y = 63
    // where the border is then drawn.
    p.fillRect(rect(), c.surface);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

} // namespace halvestra
