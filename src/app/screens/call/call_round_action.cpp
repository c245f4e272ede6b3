/*
 * Draws a button from a Look fixed at construction: the circle on top, the glyph in it, the label
 * below. Colours are functions of the theme, asked at each paint, while a change of state needs a
 * new button. The diameter also sets the label size, so measuring and painting take both from the
 * same helpers in order to agree.
 */
#include "app/screens/call/call_round_action.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>

namespace halvestra {

namespace {

constexpr int kWidth = 88;
constexpr int kLabelGap = 8;
constexpr int kGlyph = 26;

// Only circles above 72 get the larger label, so the toggles have 13 and the 76 wide Answer and
// End buttons 14.
qreal labelSize(int diameter)
{
    return diameter > 72 ? 14 : 13;
}

// Keeps the 18 to 13 ratio of line to size: 13 gives 18, 14 gives about 19.4.
qreal labelLine(int diameter)
{
    return labelSize(diameter) * 18.0 / 13.0;
}

} // namespace

CallRoundAction::CallRoundAction(Look look, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
{
    setText(m_look.label);
    setAccessibleName(m_look.assistiveLabel.isEmpty() ? m_look.label : m_look.assistiveLabel);
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setPbxAccessibleSelected(this, m_look.selected);
    setCursor(Qt::PointingHandCursor);
    // An empty action leaves the button disabled and unconnected.
    setEnabled(bool(action));
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    // The look must be set by now, as the height comes from its diameter.
    setFixedSize(sizeHint());
}

CallRoundAction *CallRoundAction::toggle(char32_t glyph, const QString &label,
                                         const QString &assistiveLabel, bool active,
                                         std::function<void()> action, QWidget *parent)
{
    Look look;
    look.glyph = glyph;
    look.label = label;
    look.assistiveLabel = assistiveLabel;
    look.diameter = 72;
    look.selected = active;
    look.emphasised = active;
    if (active) {
        look.fill = [](const PbxTheme &t) { return t.colors.onBrand; };
        look.content = [](const PbxTheme &t) { return t.colors.brand; };
    } else {
        look.fill = [](const PbxTheme &t) { return t.colors.brandFill; };
        look.content = [](const PbxTheme &t) { return t.colors.onBrand; };
    }
    return new CallRoundAction(std::move(look), std::move(action), parent);
}

// A diameter of 72 gives 72 + 8 + 36 = 116 high; 76 gives 76 + 8 + 38 = 122, the two lines of
// about 19.4 being cut to a whole number.
QSize CallRoundAction::sizeHint() const
{
    // Two label lines at most, so neighbours in a row keep their circles aligned.
    return QSize(kWidth, m_look.diameter + kLabelGap + int(2 * labelLine(m_look.diameter)));
}

void CallRoundAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so circle, glyph and label fade together.
    if (!isEnabled())
        painter.setOpacity(0.4);
    const PbxTheme &theme = pbxThemeOf(this);
    const int d = m_look.diameter;
    const QRectF circle((width() - d) / 2.0, 0, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.fill(theme));
    painter.drawEllipse(circle);
    paintPbxIcon(painter, circle, m_look.glyph, kGlyph, m_look.content(theme));

    PbxTextStyle style = m_look.emphasised
                             ? theme.text.labelLarge.withColor(theme.colors.onBrand)
                             : theme.text.bodyMedium.withColor(theme.colors.onBrandMuted);
    style = style.resized(labelSize(d), labelLine(d));
    PbxTextBlock label;
    label.setText(m_look.label);
    label.setStyle(style);
    label.setAlignment(Qt::AlignHCenter);
    label.setMaxLines(2);
    label.paint(painter, QRectF(0, d + kLabelGap, width(), height() - d - kLabelGap));
}

} // namespace halvestra
