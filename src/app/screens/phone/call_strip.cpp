/*
 * Paints the bar that leads back to a minimised call and acts as one button across its whole area.
 * Nothing about the call is stored here: the caller, the status and the dot are read from the
 * phone state on each paint, so a repaint is enough to bring them up to date. Repaints are
 * requested on phone state changes and, while the bar is shown, by a one-second timer for the
 * running call time.
 */
#include "app/screens/phone/call_strip.h"

#include "app/screens/call/caller_label.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/call_minimised.h"
#include "features/phone/elapsed_time.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/clock/app_clock_provider.h"

#include <QPainter>

namespace halvestra {

namespace {

constexpr int kLeft = 16;
constexpr int kRight = 12;
constexpr int kVertical = 8;
constexpr int kMinHeight = 32;
constexpr int kDot = 8;
constexpr int kGap = 8;

} // namespace

CallStrip::CallStrip(ProviderContainer &container, int topInset, QWidget *parent)
    : QAbstractButton(parent)
    , m_container(container)
    , m_topInset(topInset)
    , m_clock(container.read(appClockProvider))
{
    setObjectName(QStringLiteral("call-strip"));
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs m_topInset, which the initialiser list has set by now. With no inset the height is 32
    // + 0 + 2 * 8 = 48 px.
    setFixedHeight(sizeHint().height());
    setAccessibleName(AppLocalizations::of(this).callStripReturn(callerText()));
    container.watch(this, phoneControllerProvider, [this](const PhoneState &) {
        setAccessibleName(AppLocalizations::of(this).callStripReturn(callerText()));
        update();
    });
    connect(this, &QAbstractButton::clicked, this,
            [this] { m_container.read(callMinimisedProvider)->restore(); });
}

QString CallStrip::callerText() const
{
    return callerLabel(AppLocalizations::of(this),
                       m_container.read(phoneControllerProvider)->state());
}

QString CallStrip::statusText() const
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const PhoneState &state = m_container.read(phoneControllerProvider)->state();
    // Held wins over the call time, so a connected call on hold shows the hold text; a call
    // without a connection time counts as connecting.
    if (state.isHeld)
        return l10n.callOnHold();
    if (!state.connectedAt)
        return l10n.phoneConnecting();
    return formatElapsed(*state.connectedAt, m_clock->now());
}

bool CallStrip::showsHeldDot() const
{
    return m_container.read(phoneControllerProvider)->state().isHeld;
}

QSize CallStrip::sizeHint() const
{
    return QSize(360, std::max(kMinHeight, 20) + m_topInset + 2 * kVertical);
}

void CallStrip::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // The timer runs only between show and hide, so a hidden strip asks for no repaint each
    // second.
    m_tick = m_clock->periodic(std::chrono::seconds(1), [this] { update(); });
}

void CallStrip::hideEvent(QHideEvent *event)
{
    m_tick.cancel();
    QAbstractButton::hideEvent(event);
}

void CallStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    painter.fillRect(rect(), c.brand);
    const QRectF line(kLeft, m_topInset + kVertical, width() - kLeft - kRight,
                      height() - m_topInset - 2 * kVertical);

    painter.setPen(Qt::NoPen);
    painter.setBrush(showsHeldDot() ? c.brandWarning : c.brandSuccess);
    painter.drawEllipse(QRectF(line.left(), line.center().y() - kDot / 2.0, kDot, kDot));

    const PbxTextStyle backStyle = theme.text.labelLarge.withColor(c.brandAccent);
    const QString back = AppLocalizations::of(this).callStripBack();
    const qreal backWidth = pbxTextWidth(back, backStyle);
    const qreal arrow = 16;
    // Laid out from the right edge inwards: arrow, back text, status, and the caller gets what is
    // left. With the line's right edge at 348 and a back text of 40 px, the text starts at 348 -
    // 16 - 4 - 40 = 288.
    const qreal backLeft = line.right() - arrow - 4 - backWidth;
    paintPbxLine(painter, QRectF(backLeft, line.top(), backWidth, line.height()), back, backStyle);
    paintPbxIcon(painter, QRectF(line.right() - arrow, line.center().y() - arrow / 2, arrow, arrow),
                 lucide::chevronRight, arrow, c.brandAccent);

    // Tabular digits share one width, so the status does not jitter sideways as the seconds run.
    const PbxTextStyle statusStyle = theme.text.bodyMedium.tabular().withColor(c.onBrandMuted);
    const QString status = statusText();
    const qreal statusWidth = pbxTextWidth(status, statusStyle);
    const qreal statusLeft = backLeft - 12 - statusWidth;
    paintPbxLine(painter, QRectF(statusLeft, line.top(), statusWidth, line.height()), status,
                 statusStyle);

    // On a narrow bar the status can reach past this point; the caller's width is then held at 0
    // instead of turning negative.
    const qreal callerLeft = line.left() + kDot + kGap;
    paintPbxLine(painter,
                 QRectF(callerLeft, line.top(), std::max<qreal>(0, statusLeft - 12 - callerLeft),
                        line.height()),
                 callerText(), theme.text.labelLarge.withColor(c.onBrand));
}

} // namespace halvestra
