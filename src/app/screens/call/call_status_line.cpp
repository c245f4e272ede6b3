/*
 * Draws the progress of a call as one centred line from a copy of the phone state taken at
 * construction. The copy never changes, so only the clock moves the text on, and a new phase of
 * the call needs a new widget. Painting and the accessible name both go through text() and
 * textOf(), which keeps what is read out equal to what is drawn.
 */
#include "app/screens/call/call_status_line.h"

#include "app/screens/call/live_call_status.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_theme.h"
#include "features/phone/elapsed_time.h"
#include "l10n/app_localizations.h"

#include <QPainter>

namespace halvestra {

namespace {

// Feeds both the text style and sizeHint(); under the Fixed vertical policy it is therefore the
// row's height too.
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
        // The accessible name is a stored string, so update() alone would leave it at an old time.
        setAccessibleName(text());
        update();
    });
}

QString CallStatusLine::textOf(const AppLocalizations &l10n, const PhoneState &state,
                               const QDateTime &now)
{
    // Tested first so that answeringWake outranks the status: inCall with the flag set still reads
    // as answering, and isLive() makes the same exception.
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
    const PbxTheme &theme = pbxThemeOf(this);
    const bool live = isLive(m_state);
    paintLiveCallStatus(painter, QRectF(rect()), text(), lineStyle(theme, live), theme,
                        live && m_state.connectedAt.has_value(), Qt::AlignHCenter);
}

} // namespace halvestra
