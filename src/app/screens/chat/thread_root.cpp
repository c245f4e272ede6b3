/*
 * Builds the message's widgets once, in a column, and afterwards only paints the background and
 * watches for the gestures that open the actions. The constructor first settles whether the
 * message is the user's own, deleted or a voice note, and these answers decide which parts are
 * made. A left press starts m_hold, movement or release stops it, and its signal leads to
 * onActions; a context menu event gets there directly. The message and setting are kept as copies,
 * so a change in either needs a new widget.
 */
#include "app/screens/chat/thread_root.h"

#include "app/screens/chat/actor_avatar.h"
#include "app/screens/chat/edited_label.h"
#include "app/screens/chat/forwarded_header.h"
#include "app/screens/chat/mentioned_text.h"
#include "app/screens/chat/reaction_chips.h"
#include "app/screens/chat/voice_message_content.h"
#include "app/screens/files/message_attachment.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/press_hold.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "l10n/list_times.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/providers/provider_container.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

ThreadRoot::ThreadRoot(const Message &root, const Setting &setting, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_setting(setting)
    , m_hold(new PressHold(this))
{
    setObjectName(QStringLiteral("thread-root"));
    // Maximum keeps the widget from growing past its size hint, so spare height in the list goes
    // elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    connect(m_hold, &PressHold::longPressed, this, [this] {
        if (offersActions())
            m_setting.onActions();
    });
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    // While the user's own actor id is unknown, no message counts as theirs.
    const bool mine = setting.myActorId && *setting.myActorId == root.author.id;
    const bool deleted = root.deletedAt.has_value();
    const bool desktop = setting.desktop;
    m_author = mine ? l10n.chatYou() : root.author.displayName;
    // Converted before both uses, so the hour and the day label follow the local time zone.
    const QDateTime sent = root.createdAt.toDateTime().toLocalTime();
    m_time = formatSkeleton(l10n, sent, DateSkeleton::Hm);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *author = new QHBoxLayout;
    author->setSpacing(desktop ? 8 : 10);
    // The avatar takes the display name even for the user's own message, where the name beside it
    // is chatYou.
    author->addWidget(
        new ActorAvatar(root.author.displayName, std::nullopt, desktop ? 24 : 32, false, this));
    auto *name = newPbxText(m_author, [](const PbxTheme &t) {
        return t.text.labelLarge.withWeight(600).withColor(t.colors.text);
    });
    name->setObjectName(QStringLiteral("thread-root-author"));
    name->setMaxLines(1);
    if (desktop) {
        author->addWidget(name, 1);
        auto *time = newPbxText(m_time, [](const PbxTheme &t) {
            return t.text.technical().withColor(t.colors.textMuted);
        });
        time->setObjectName(QStringLiteral("thread-root-time"));
        author->addWidget(time);
    } else {
        // The number label goes into the shown text alone; authorName() still returns m_author
        // without it.
        if (!mine && root.author.numberLabel)
            name->setText(m_author + QStringLiteral(" · ") + *root.author.numberLabel);
        // Only the phone layout reads the clock, for the day label, so there it needs a container
        // even for a plain text message.
        const QDateTime now = setting.container->read(appClockProvider)->now();
        // m_time held only the hour until here; with a day label of Monday and an hour of 09:41,
        // timeText() returns "Monday, 09:41".
        m_time = formatDayLabel(l10n, sent, now) + QStringLiteral(", ") + m_time;
        auto *time = newPbxText(m_time, [](const PbxTheme &t) {
            return t.text.technical().withColor(t.colors.textMuted);
        });
        time->setObjectName(QStringLiteral("thread-root-time"));
        time->setMaxLines(1);
        auto *names = new QVBoxLayout;
        names->setSpacing(0);
        names->addWidget(name);
        names->addWidget(time);
        author->addLayout(names, 1);
    }
    column->addLayout(author);

    const auto textColor = [this] { return pbxColorsOf(this).text; };
    // A deleted voice note fails this test and goes on to the deleted notice below.
    if (!deleted && root.isVoice()) {
        column->addWidget(new VoiceMessageContent(*setting.container, root, false, this), 0,
                          Qt::AlignLeft);
    } else {
        if (!deleted) {
            for (const NodeRef &node : root.attachments)
                column->addWidget(
                    new MessageAttachment(*setting.container, node, textColor, false, this), 0,
                    Qt::AlignLeft);
            if (root.forwardedFrom)
                column->addWidget(new ForwardedHeader(*root.forwardedFrom, std::nullopt, this));
        }
        // The notice replaces the text of a deleted message, while a missing text becomes an empty
        // string and makes no text widget.
        const QString shown = deleted ? l10n.chatMessageDeleted() : root.text.value_or(QString());
        if (!shown.isEmpty()) {
            // Mentions belong to the message's own text, so the deleted notice gets none.
            auto *text = new MentionedText(
                {.text = shown,
                 .mentions = deleted ? QList<ActorRef>() : root.mentions,
                 .selfId = setting.myActorId,
                 .own = false,
                 .italic = deleted},
                [desktop, deleted](const PbxTheme &t) {
                    const PbxTextStyle large = t.text.bodyLarge;
                    // The second value is 1.5 times the first in both cases: 14 gives 21, and a
                    // bodyLarge of 16 would give 24.
                    return (desktop ? large.resized(14, 21)
                                    : large.resized(large.size, 1.5 * large.size))
                        .withColor(deleted ? t.colors.textMuted : t.colors.text);
                },
                this);
            text->setObjectName(QStringLiteral("thread-root-text"));
            column->addWidget(text);
        }
        if (!deleted && root.editedAt)
            column->addWidget(new EditedLabel(root, std::nullopt, this), 0, Qt::AlignLeft);
    }
    if (!deleted && !root.reactions.isEmpty()) {
        auto *chips = new ReactionChips(
            root.reactions,
            setting.departed ? std::function<void(ReactionKind)>() : setting.onReact, this);
        chips->setObjectName(QStringLiteral("thread-root-reactions"));
        column->addWidget(chips);
    }
}

// Asked when a press starts, again when the hold fires, and by the context menu, so each way in
// follows the same rule.
bool ThreadRoot::offersActions() const
{
    return m_setting.onActions && !m_root.deletedAt;
}

void ThreadRoot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const PbxColors &c = pbxColorsOf(this);
    p.fillRect(rect(), c.surface);
    // Painted after the surface, which would otherwise cover it.
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

void ThreadRoot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && offersActions())
        m_hold->start();
    QWidget::mousePressEvent(event);
}

// No distance is allowed for: the first move event ends the hold, so a drag does not open the
// actions. Without mouse tracking these events come only while a button is down.
void ThreadRoot::mouseMoveEvent(QMouseEvent *event)
{
    m_hold->cancel();
    QWidget::mouseMoveEvent(event);
}

void ThreadRoot::mouseReleaseEvent(QMouseEvent *event)
{
    // Cancelled first, so a hold still running cannot open the actions after the button is up.
    m_hold->cancel();
    m_hold->reset();
    QWidget::mouseReleaseEvent(event);
}

void ThreadRoot::contextMenuEvent(QContextMenuEvent *event)
{
    if (offersActions())
        m_setting.onActions();
    // Accepted even when nothing is offered, so the event does not go on to the parent widget.
    event->accept();
}

} // namespace halvestra
