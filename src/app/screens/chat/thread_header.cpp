/*
 * Lays out a fixed-height bar with a back button, the titles in the stretching middle and a
 * balancing space, then paints a border along the bottom. The back button only forwards its click
 * to the given callback, so where it leads is the owner's choice. The texts are set once at
 * construction; a changed conversation name needs a new header.
 */
#include "app/screens/chat/thread_header.h"

#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

ThreadHeader::ThreadHeader(const std::optional<QString> &conversationName,
                           std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("thread-header"));
    setFixedHeight(barHeight);
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *back = PbxButton::iconButton(lucide::chevronLeft, l10n.desktopPaneBack(), this);
    back->setObjectName(QStringLiteral("thread-back"));
    connect(back, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });

    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = newPbxText(l10n.chatThread(), [](const PbxTheme &t) {
        return t.text.titleSmall.withColor(t.colors.text);
    });
    title->setHeading(true);
    title->setAlignment(Qt::AlignHCenter);
    titles->addWidget(title);
    // Without a name no second line is made, and the title stands alone.
    if (conversationName) {
        auto *name = newPbxText(*conversationName, [](const PbxTheme &t) {
            return t.text.bodySmall.withColor(t.colors.textMuted);
        });
        name->setObjectName(QStringLiteral("thread-conversation-name"));
        name->setMaxLines(1);
        name->setAlignment(Qt::AlignHCenter);
        titles->addWidget(name);
    }
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the contents off the line that paintEvent draws there.
    row->setContentsMargins(4, 0, 4, 1);
    row->addWidget(back);
    row->addLayout(titles, 1);
    // As wide as the back button, so the titles stay centred.
    row->addSpacing(back->sizeHint().width());
}

void ThreadHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // With a bar height of 52 this fills the single pixel row at y 51.
    p.fillRect(QRect(0, height() - 1, width(), 1), pbxColorsOf(this).border);
}

} // namespace halvestra
