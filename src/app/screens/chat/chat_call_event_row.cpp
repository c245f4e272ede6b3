/*
 * Shows a group of calls as one card in a conversation and opens the details of a call. The row
 * paints only the card's frame; a child button paints the disc and the texts and reports clicks
 * through onOpen, and an optional second button dials. Title and time are worked out once in the
 * constructor, so a changed group needs a new row. Painting, child placement and height all start
 * from cardRect(). openConversationCall() does not depend on the row and chooses page or dialog by
 * platform.
 */
#include "app/screens/chat/chat_call_event_row.h"

#include "app/screens/history/call_detail_dialog.h"
#include "app/screens/history/call_detail_screen.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/calls/chat_call_wording.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "runtime/async/unawaited.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include <QAccessibleActionInterface>
#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr char32_t missedGlyph = 0xE137; // phone-missed
constexpr int disc = 36;
constexpr int padX = 12;
constexpr int gap = 10;

QString hm(const AppLocalizations &l10n, ChatTime time)
{
    return formatSkeleton(l10n, time.toDateTime().toLocalTime(), DateSkeleton::Hm);
}

// Gives the first call's start time, and for several calls the latest one's as well: 10:05 and
// 10:20 become "10:05-10:20", while two starts within the same minute show one time. The group
// must hold at least one call, because first() needs an element.
QString callTimeText(const AppLocalizations &l10n, const CallGroup &group)
{
    const QString first = hm(l10n, group.calls.first().startedAt);
    if (group.calls.size() >= 2) {
        const QString latest = hm(l10n, group.latest().startedAt);
        return latest == first ? first : first + QStringLiteral("-") + latest;
    }
    // Reached only for a single call, so a group's time carries no outcome.
    if (const auto outcome = chatCallOutcome(l10n, group.latest()))
        return first + QStringLiteral(", ") + *outcome;
    return first;
}

// The disc and the two lines: one button that opens the call.
class OpenRegion : public QAbstractButton
{
public:
    OpenRegion(const CallGroup &group, QString title, QString time, bool desktop, QWidget *parent)
        : QAbstractButton(parent)
        , m_missed(group.missed())
        , m_glyph(m_missed                                    ? missedGlyph
                  : group.latest().flow == CallFlow::incoming ? lucide::phoneIncoming
                                                              : lucide::phoneOutgoing)
        , m_title(std::move(title))
        , m_time(std::move(time))
        , m_desktop(desktop)
    {
        setObjectName(QStringLiteral("call-card-open"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    PbxTextStyle titleStyle() const
    {
        const PbxTheme &theme = pbxThemeOf(this);
        const PbxTextStyle base =
            m_desktop ? theme.text.titleSmall.resized(13, 18) : theme.text.titleSmall;
        return m_missed ? base.withWeight(600).withColor(theme.colors.danger)
                        : base.withWeight(500).withColor(theme.colors.text);
    }
    PbxTextStyle timeStyle() const
    {
        const PbxTheme &theme = pbxThemeOf(this);
        return theme.text.bodySmall.withColor(theme.colors.textMuted);
    }
    // Rounds the wider line up, so that a width of 80.2 asks for 81 px and the text is not short
    // of room.
    int textWidth() const
    {
        return int(std::ceil(
            std::max(pbxTextWidth(m_title, titleStyle()), pbxTextWidth(m_time, timeStyle()))));
    }
    QSize sizeHint() const override { return QSize(disc + gap + textWidth(), m_desktop ? 48 : 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxColors &colors = pbxColorsOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, (height() - disc) / 2.0, disc, disc);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_missed ? colors.dangerSoft : colors.muted);
        painter.drawEllipse(circle);
        paintPbxIcon(painter, circle, m_glyph, 18, m_missed ? colors.danger : colors.textMuted);
        const PbxTextStyle title = titleStyle();
        const PbxTextStyle time = timeStyle();
        const qreal left = disc + gap;
        const qreal lines = title.lineHeight() + time.lineHeight();
        const qreal top = (height() - lines) / 2;
        paintPbxLine(painter, QRectF(left, top, width() - left, title.lineHeight()), m_title,
                     title);
        paintPbxLine(painter,
                     QRectF(left, top + title.lineHeight(), width() - left, time.lineHeight()),
                     m_time, time);
        if (hasFocus()) {
            // A 2 px pen reaches 1 px to either side of its path, so the 1 px inset below keeps
            // the whole ring inside the widget.
            painter.setPen(QPen(colors.focus, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
    }

private:
    // Has to stay declared before m_glyph: members are initialised in declaration order, and the
    // glyph is chosen from this value.
    bool m_missed;
    char32_t m_glyph;
    QString m_title;
    QString m_time;
    bool m_desktop;
};

} // namespace

QList<HistoryCall> earlierConversationCalls(const HistoryCall &call,
                                            const QList<HistoryCall> &calls,
                                            const QString &peerName)
{
    QList<HistoryCall> earlier;
    for (const HistoryCall &other : calls) {
        // The id test also drops a second entry of the same call that carries an earlier start
        // time.
        if (other.id != call.id && other.startedAt < call.startedAt)
            earlier.append(other.withName(peerName));
    }
    return earlier;
}

void openConversationCall(QWidget *context, ProviderContainer &container, const HistoryCall &call,
                          const QList<HistoryCall> &calls, const QString &peerName)
{
    const HistoryCall named = call.withName(peerName);
    if (!container.read(platformCapabilitiesProvider).isDesktop()) {
        // Later calls are included here, unlike in the dialog's list.
        QList<HistoryCall> others;
        for (const HistoryCall &other : calls) {
            if (other.id != call.id)
                others.append(other.withName(peerName));
        }
        openCallDetail(container, named, others);
        return;
    }
    unawaited(showCallDetailDialog(context, container, named,
                                   earlierConversationCalls(call, calls, peerName)),
              ignoreTaskError);
}

ChatCallEventRow::ChatCallEventRow(ProviderContainer &container, CallGroup group, QString peerName,
                                   std::function<void()> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_group(std::move(group))
    , m_desktop(container.read(platformCapabilitiesProvider).isDesktop())
{
    setObjectName(QStringLiteral("call-card"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The texts come from m_group because the group parameter was already moved from in the
    // initialiser list.
    m_title = chatCallTitle(l10n, m_group);
    m_time = callTimeText(l10n, m_group);
    const HistoryCall &latest = m_group.latest();
    auto *open = new OpenRegion(m_group, m_title, m_time, m_desktop, this);
    m_open = open;
    const QString peerPart =
        latest.flow == CallFlow::incoming ? l10n.chatCallFrom(peerName) : l10n.chatCallTo(peerName);
    // The region paints its texts itself and has no child labels, so its name has to carry title,
    // time and peer together.
    open->setAccessibleName(m_title + QStringLiteral(", ") + m_time + QStringLiteral(", ") +
                            peerPart);
    setPbxAccessibleRole(open, PbxAccessibleRole::button);
    setPbxAccessibleHint(open, l10n.chatShowCallDetails());
    // Pressing through assistive technology goes through click(), so it ends in onOpen just as a
    // mouse click does.
    setPbxAccessibleAction(open, QAccessibleActionInterface::pressAction(),
                           [open] { open->click(); });
    connect(open, &QAbstractButton::clicked, this, [onOpen] {
        if (onOpen)
            onOpen();
    });
    // Only the group's latest call decides: it must be unanswered and have a number to dial.
    // Otherwise m_call stays null, which resizeEvent() checks for.
    if (!latest.answered && !latest.counterparty.isEmpty()) {
        m_call = new PbxButton(
            PbxButtonKind::text,
            latest.flow == CallFlow::incoming ? l10n.chatCallBack() : l10n.chatCallAgain(), this);
        m_call->setObjectName(QStringLiteral("call-card-call"));
        m_call->setGlyph(lucide::phone);
        m_call->setSmall(m_desktop);
        m_call->setForegroundFn([](const PbxTheme &theme) { return theme.colors.primary; });
        const QString number = latest.counterparty;
        // The handler keeps its own copies of number and name but refers to the container, which
        // therefore has to outlive the row.
        connect(m_call, &QAbstractButton::clicked, this, [&container, number, peerName] {
            container.read(phoneCallsProvider)->call(number, peerName);
        });
        const auto enable = [this](const PhoneState &state) {
            m_call->setEnabled(state.canDial());
        };
        // Applies the current state at once, so the button is right from the start without relying
        // on watch() for it.
        enable(container.read(phoneControllerProvider)->state());
        container.watch(this, phoneControllerProvider, enable);
    }
}

// Centres the card in a row of the given width, with at least 16 px at each side and 6 px above.
// On a phone a width of 360 gives min(400, 328) = 328, starting at x 16; on the desktop 800 gives
// 440, starting at 180.
QRect ChatCallEventRow::cardRect(int width) const
{
    const int maxWidth = m_desktop ? 440 : 400;
    const int cardWidth = std::min(maxWidth, width - 32);
    const int height = m_desktop ? 60 : 68;
    return QRect((width - cardWidth) / 2, 6, cardWidth, height);
}

int ChatCallEventRow::heightForWidth(int width) const
{
    // QRect::bottom() is top + height - 1, so 1 is added back before the lower 6 px margin: a
    // phone's row is 73 + 1 + 6 = 80 high, a desktop's 72.
    return cardRect(width).bottom() + 1 + 6;
}

QSize ChatCallEventRow::sizeHint() const
{
    // The 480 does not affect the result, since the card's height depends on the platform alone.
    return QSize(m_desktop ? 440 : 400, heightForWidth(480));
}

void ChatCallEventRow::resizeEvent(QResizeEvent *)
{
    const QRect card = cardRect(width());
    // Holds the first x behind the usable area: a 328 px card at x 16 has right() 343, so this is
    // 343 - 12 + 1 = 332, 12 px before the card's edge at 344.
    int right = card.right() - padX + 1;
    if (m_call) {
        const QSize hint = m_call->sizeHint();
        m_call->setGeometry(right - hint.width(), card.center().y() - hint.height() / 2 + 1,
                            hint.width(), hint.height());
        // The open region gets only what is left of the button and the gap; without a button it
        // reaches up to the card's padding.
        right -= hint.width() + gap;
    }
    const int openHeight = m_open->sizeHint().height();
    // On a phone center().y() is 39, so a 56 px region starts at 39 - 28 + 1 = 12 and leaves 6 px
    // above and below within the card. The width is clamped to 0 when the button takes up all the
    // room.
    m_open->setGeometry(card.left() + padX, card.center().y() - openHeight / 2 + 1,
                        std::max(0, right - card.left() - padX), openHeight);
}

void ChatCallEventRow::paintEvent(QPaintEvent *)
{
    const PbxColors &colors = pbxColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(QRectF(cardRect(width())).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

} // namespace halvestra
