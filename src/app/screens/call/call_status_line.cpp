#include "app/screens/call/call_status_line.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/phone/elapsed_time.h"
#include "l10n/app_localizations.h"

#include <QPainter>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int kDot = 8;
constexpr int kDotGap = 8;
constexpr int kHeight = 22;

PbxTextStyle lineStyle(const PbxTheme &theme, bool live)
{
    return theme.text.bodyMedium.resized(15, kHeight)
        .withWeight(500)
        .withColor(live ? theme.colors.onBrand : theme.colors.onBrandMuted);
}

} // namespace

CallStatusLine::CallStatusLine(PhoneState state, std::shared_ptr<AppClock> clock, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(state))
    , m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("call-status-line"));
    setPbxAccessibleRole(this, PbxAccessibleRole::text);
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_tick = m_clock->periodic(std::chrono::seconds(1), [this] {
        if (!m_state.connectedAt)
            return;
        setAccessibleName(text());
        update();
    });
}

QString CallStatusLine::textOf(const AppLocalizations &l10n, const PhoneState &state,
                               const QDateTime &now)
{
    if (state.answeringWake || state.status == PhoneStatus::answering)
        return l10n.callAnswering();
    if (state.status == PhoneStatus::calling)
        return l10n.phoneConnecting();
    if (!state.connectedAt)
        return QString();
    return l10n.callConnectedFor(formatElapsed(*state.connectedAt, now));
}

bool CallStatusLine::isLive(const PhoneState &state)
{
    return state.status == PhoneStatus::inCall && !state.answeringWake;
}

QString CallStatusLine::text() const
{
    return textOf(AppLocalizations::of(this), m_state, m_clock->now());
}

QSize CallStatusLine::sizeHint() const
{
    return QSize(200, kHeight);
}

void CallStatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const bool live = isLive(m_state);
    const bool dot = live && m_state.connectedAt;
    const PbxTextStyle style = lineStyle(theme, live);
    const QString line = text();
    const qreal textWidth = std::min<qreal>(pbxTextWidth(line, style), width());
    const qreal total = textWidth + (dot ? kDot + kDotGap : 0);
    qreal x = (width() - total) / 2;
    if (dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.brandSuccess);
        painter.drawEllipse(QRectF(x, (height() - kDot) / 2.0, kDot, kDot));
        x += kDot + kDotGap;
    }
    paintPbxLine(painter, QRectF(x, 0, width() - x, height()), line, style);
}

} // namespace halvestra
