/*
 * Builds four message widgets: two banners and an empty state assembled in their constructors, and
 * a status line that changes in place. The banners and the empty state leave placement to Qt
 * layouts. The status line positions its children itself, so its padding, text width and row
 * height helpers must serve relayout, paintEvent and heightForWidth alike. Its setters store the
 * new state first and then redo the geometry from it. Child widgets get their colours as functions
 * of the theme.
 */
#include "design/pbx_banners.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_avatar.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

PbxInfoBanner::PbxInfoBanner(const QString &title, const QString &body, char32_t icon,
                             QWidget *action, bool warning, QWidget *parent)
    : QWidget(parent)
    , m_box(new PbxBox(
          [warning](const PbxTheme &t) { return warning ? t.colors.warningSoft : t.colors.muted; },
          12))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_box);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *glyph = new PbxIcon(icon, 18, [warning](const PbxTheme &t) {
        return warning ? t.colors.warning : t.colors.textMuted;
    });
    auto *iconHolder = new QVBoxLayout;
    // The margin of 1 and the stretch below keep the icon at the top, beside the first line, when
    // the text wraps.
    iconHolder->setContentsMargins(0, 1, 0, 0);
    iconHolder->addWidget(glyph);
    iconHolder->addStretch();
    row->addLayout(iconHolder);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *text = new PbxText;
    text->setStyleFn([](const PbxTheme &t) { return t.text.bodyMedium; });
    // Title and body wrap as one paragraph; the body's muted colour follows the theme.
    text->setSpansFn([title, body](const PbxTheme &t) {
        QList<PbxTextSpan> spans{PbxTextSpan{title, 600, {}}};
        // The space belongs to the body span because both spans run on in one paragraph; an empty
        // body adds neither span nor trailing space.
        if (!body.isEmpty())
            spans.append(PbxTextSpan{QStringLiteral(" ") + body, {}, t.colors.textMuted});
        return spans;
    });
    column->addWidget(text);
    if (action) {
        column->addSpacing(4);
        column->addWidget(action, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    setAccessibleName(body.isEmpty() ? title : title + QStringLiteral(" ") + body);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
}

// compact only tightens the top margin (14 instead of 16) and the gap above the buttons (12
// instead of 14). The entries of actions must not be null, since the loop dereferences each one;
// the layouts make them children of the box.
PbxDecisionBanner::PbxDecisionBanner(const QString &title, const QString &body, char32_t icon,
                                     PbxTileTone tone, QList<QWidget *> actions, bool compact,
                                     QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 16);
    box->setBorder([](const PbxTheme &t) { return t.colors.border; });
    outer->addWidget(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, compact ? 14 : 16, 16, 16);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new PbxIconTile(icon, 40, tone), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleView = new PbxText(title);
    titleView->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall.resized(15, 20); });
    texts->addWidget(titleView);
    if (!body.isEmpty()) {
        texts->addSpacing(2);
        auto *bodyView = new PbxText(body);
        bodyView->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
        texts->addWidget(bodyView);
    }
    head->addLayout(texts, 1);
    column->addLayout(head);
    if (!actions.isEmpty()) {
        column->addSpacing(compact ? 12 : 14);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        for (QWidget *action : actions) {
            // Ignored drops the width hint, so the equal stretch of 1 alone shares out the row.
            // With hints in force, a long label could get a wider button than a short one.
            action->setSizePolicy(QSizePolicy::Ignored, action->sizePolicy().verticalPolicy());
            row->addWidget(action, 1);
        }
        column->addLayout(row);
    }
    setAccessibleName(body.isEmpty() ? title : title + QStringLiteral(", ") + body);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
}

// No layout is installed: the children are parented here and relayout places them. The detail and
// the spinner stay hidden until setStatus asks for them.
PbxStatusLine::PbxStatusLine(QWidget *parent)
    : QWidget(parent)
    , m_textView(new PbxText(QString(), this))
    , m_detailView(new PbxText(QString(), this))
    , m_spinner(new PbxIcon(
          lucide::loader, 16, [](const PbxTheme &t) { return t.colors.textMuted; }, this))
{
    m_detailView->setStyleFn([](const PbxTheme &t) { return t.text.bodySmall; });
    m_detailView->hide();
    m_spinner->hide();
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes a parent layout ask for the height at the actual width; without it, text wrapping at a
    // narrow width would be given the height for 320.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PbxStatusLine::setStatus(const QString &text, PbxStatusTone tone, const QString &detail,
                              bool busy)
{
    // Must run before the members are overwritten. busy does not count, so starting or stopping
    // the spinner alone announces nothing.
    const bool changed = text != m_text || tone != m_tone || detail != m_detail;
    m_text = text;
    m_tone = tone;
    m_detail = detail;
    m_busy = busy;
    const bool broken = tone == PbxStatusTone::broken;
    m_textView->setText(text);
    m_textView->setStyleFn([broken](const PbxTheme &t) {
        return broken ? t.text.bodyMedium.withColor(t.colors.danger).withWeight(500)
                      : t.text.bodyMedium.withColor(t.colors.textMuted);
    });
    m_detailView->setText(detail);
    m_detailView->setVisible(!detail.isEmpty());
    m_spinner->setVisible(busy);
    setAccessibleName(detail.isEmpty() ? text : text + QStringLiteral(", ") + detail);
    if (changed)
        announcePbxChange(this);
    // The new text or tone may change the height, so the parent layout is told. relayout is still
    // called directly because no resize event comes when the size stays the same.
    updateGeometry();
    relayout();
    update();
}

void PbxStatusLine::setAction(const QString &label, std::function<void()> onAction)
{
    delete m_action;
    m_action = nullptr;
    m_onAction = std::move(onAction);
    if (!label.isEmpty()) {
        m_action = new PbxButton(PbxButtonKind::text, label, this);
        m_action->setMinimumHeightOverride(36);
        m_action->setHorizontalPadding(10);
        m_action->setLabelStyleSize(14, 20);
        // m_tone is read when the function runs, not captured, so the colour matches the tone of
        // that moment rather than the one at setAction.
        m_action->setForegroundFn([this](const PbxTheme &t) {
            return m_tone == PbxStatusTone::broken ? t.colors.danger : t.colors.primary;
        });
        connect(m_action, &PbxButton::clicked, this, [this] {
            if (m_onAction)
                m_onAction();
        });
        // A child created after its parent became visible stays hidden until it is shown itself.
        m_action->show();
    }
    updateGeometry();
    relayout();
}

// The broken tone is inset by 12 to leave room inside its painted background. With an action the
// right padding is 4 whatever the tone.
QMargins PbxStatusLine::rowPadding() const
{
    const bool broken = m_tone == PbxStatusTone::broken;
    const int right = m_action ? 4 : broken ? 12 : 0;
    return QMargins(broken ? 12 : 0, 0, right, 0);
}

int PbxStatusLine::rowMinimumHeight() const
{
    return (m_tone != PbxStatusTone::broken && !m_action) ? 20 : 36;
}

// The lead slot is 16 for the spinner or 8 for the dot, plus a gap of 8. At width 320 a broken
// line with neither spinner nor action leaves 320 - 12 - 12 - 8 - 8 = 280. Narrow widths clamp to
// 0, so the text view gets no negative width.
int PbxStatusLine::textWidth(int width) const
{
    const QMargins p = rowPadding();
    int w = width - p.left() - p.right() - (m_busy ? 16 : 8) - 8;
    if (m_action)
        w -= m_action->sizeHint().width();
    return std::max(0, w);
}

// The extra 16 in the broken tone is 8 above and 8 below the text, matching the offset in
// relayout: a 20-high text gives 36.
int PbxStatusLine::rowHeight(int width) const
{
    const bool broken = m_tone == PbxStatusTone::broken;
    int h = m_textView->heightForWidth(textWidth(width)) + (broken ? 16 : 0);
    if (m_action)
        h = std::max(h, m_action->sizeHint().height());
    return std::max(h, rowMinimumHeight());
}

QSize PbxStatusLine::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

// The detail is indented by 16 and followed by 6 of free space; an 18-high detail under a 20-high
// row makes 44.
int PbxStatusLine::heightForWidth(int width) const
{
    int h = rowHeight(width);
    if (!m_detail.isEmpty())
        h += m_detailView->heightForWidth(width - 16) + 6;
    return h;
}

void PbxStatusLine::relayout()
{
    const bool broken = m_tone == PbxStatusTone::broken;
    const QMargins p = rowPadding();
    const int rowH = rowHeight(width());
    int x = p.left();
    if (m_busy)
        m_spinner->move(x, broken ? 10 : 2);
    x += (m_busy ? 16 : 8) + 8;
    const int tw = textWidth(width());
    m_textView->setGeometry(x, broken ? 8 : 0, tw, m_textView->heightForWidth(tw));
    if (m_action) {
        const QSize s = m_action->sizeHint();
        m_action->setGeometry(width() - p.right() - s.width(), 0, s.width(), s.height());
    }
    if (!m_detail.isEmpty())
        m_detailView->setGeometry(16, rowH, width() - 16,
                                  m_detailView->heightForWidth(width() - 16));
}

void PbxStatusLine::resizeEvent(QResizeEvent *)
{
    relayout();
}

void PbxStatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    const bool broken = m_tone == PbxStatusTone::broken;
    const int rowH = rowHeight(width());
    // Only the row gets the background; the detail, which starts at rowH, lies below it.
    if (broken) {
        QPainterPath box;
        box.addRoundedRect(QRectF(0, 0, width(), rowH), 10, 10);
        painter.fillPath(box, c.dangerSoft);
    }
    if (!m_busy) {
        QColor dot;
        switch (m_tone) {
        case PbxStatusTone::ready:
            dot = c.successStrong;
            break;
        case PbxStatusTone::pending:
            dot = c.warning;
            break;
        case PbxStatusTone::idle:
            dot = c.textMuted;
            break;
        case PbxStatusTone::broken:
            dot = c.danger;
            break;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(QRectF(rowPadding().left(), broken ? 14 : 6, 8, 8));
    }
}

PbxEmptyState::PbxEmptyState(char32_t icon, const QString &title, const QString &body,
                             QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.muted; }, 18);
    box->setFixedSize(64, 64);
    setPbxAccessibleRole(box, PbxAccessibleRole::hidden);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(
        new PbxIcon(icon, 28, [](const PbxTheme &t) { return t.colors.textMuted; }), 0,
        Qt::AlignCenter);
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto *titleView = new PbxText(title);
    titleView->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge.resized(20, 26); });
    titleView->setAlignment(Qt::AlignHCenter);
    titleView->setHeading(true);
    column->addWidget(titleView);
    column->addSpacing(6);
    auto *bodyView = new PbxText(body);
    bodyView->setStyleFn([](const PbxTheme &t) { return t.text.lead(); });
    bodyView->setAlignment(Qt::AlignHCenter);
    column->addWidget(bodyView);
}

// Appends below whatever the column already holds, so buttons appear in call order, and a second
// call adds another button instead of replacing the first. The cast relies on the constructor
// having installed a QVBoxLayout.
PbxButton *PbxEmptyState::setAction(const QString &label, std::function<void()> onAction,
                                    char32_t actionIcon)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addSpacing(24);
    auto *button = new PbxButton(PbxButtonKind::filled, label);
    if (actionIcon)
        button->setGlyph(actionIcon);
    connect(button, &PbxButton::clicked, this, [onAction] {
        if (onAction)
            onAction();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

// The gap is 8 rather than 24, which suits a button that follows the one from setAction; call
// setAction first to get that order.
PbxButton *PbxEmptyState::setSecondaryAction(const QString &label, std::function<void()> onAction)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addSpacing(8);
    auto *button = new PbxButton(PbxButtonKind::text, label);
    connect(button, &PbxButton::clicked, this, [onAction] {
        if (onAction)
            onAction();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

} // namespace halvestra
