/*
 * Builds bordered cards out of layouts and small widgets, and paints a thin progress bar. Each
 * card constructor takes a box from card(), hands it to wrap() to fill the widget with it, and
 * adds its rows to the column layout that wrap() returns. The content is built once, in the
 * constructor, and Qt's parent chain then owns it. Colours and text styles are passed as functions
 * of the theme, not as fixed values. The meter stands apart: it keeps a value that can change and
 * paints it directly.
 */
#include "design/pbx_cards.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_icon.h"
#include "design/pbx_list_row.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The box has no parent yet; the caller must pass it to wrap(), whose layout makes it a child of
// the card widget.
PbxBox *card()
{
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.surface; }, 16);
    box->setBorder([](const PbxTheme &t) { return t.colors.border; });
    return box;
}

// Installs two layouts, one that stretches inner over self and one inside inner for the content.
// Neither widget may have a layout before the call, since Qt refuses a second one. Margins and
// spacing start at 0, so callers set their own gaps.
QVBoxLayout *wrap(QWidget *self, QWidget *inner)
{
    auto *outer = new QVBoxLayout(self);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// A divider inset on both sides.
class InsetDivider : public QWidget
{
public:
    explicit InsetDivider(int inset)
        : m_inset(inset)
    {
        setFixedHeight(1);
        setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The width is held at 0 when the widget is narrower than both insets. With an inset of
        // 15, a width of 300 gives a line of 270 from x = 15, and a width of 20 gives none.
        painter.fillRect(QRect(m_inset, 0, std::max(0, width() - 2 * m_inset), 1),
                         pbxColorsOf(this).border);
    }

private:
    int m_inset;
};

} // namespace

PbxFactsCard::PbxFactsCard(const QList<PbxFact> &facts, int minRowHeight, qreal labelSize,
                           qreal valueSize, QWidget *parent)
    : QWidget(parent)
{
    PbxBox *box = card();
    QVBoxLayout *column = wrap(this, box);
    // The margin of 1 keeps rows off the outermost pixel of the box, where they would cover the
    // border. Together with the 15 used by rows and dividers, content starts 16 from the card's
    // edge.
    column->setContentsMargins(1, 1, 1, 1);
    for (int i = 0; i < facts.size(); ++i) {
        const PbxFact &fact = facts[i];
        // Dividers go before each row but the first, so three facts give two dividers, and one
        // fact or an empty list gives none.
        if (i > 0) {
            column->addWidget(new InsetDivider(15));
            ++m_dividers;
        }
        auto *row = new QWidget;
        row->setMinimumHeight(minRowHeight);
        // The row carries label and value as one name, such as "Port: 80".
        row->setAccessibleName(fact.label + QStringLiteral(": ") + fact.value);
        setPbxAccessibleRole(row, PbxAccessibleRole::container);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(15, 12, 15, 12);
        line->setSpacing(12);
        auto *label = new PbxText(fact.label);
        label->setStyleFn([labelSize](const PbxTheme &t) {
            // The style's height acts as a factor of the font size: with a factor of 1.5, a label
            // size of 14 gets a line height of 21.
            return t.text.bodyMedium.resized(labelSize, t.text.bodyMedium.height * labelSize)
                .withColor(t.colors.textMuted);
        });
        auto *value = new PbxText(fact.value);
        // The flag is copied because the style function outlives this constructor, while fact
        // refers into the caller's list.
        const bool technical = fact.technical;
        value->setStyleFn([technical, valueSize](const PbxTheme &t) {
            // Technical values keep 15 on 22 and ignore valueSize.
            if (technical)
                return t.text.technical().resized(15, 22).withWeight(500);
            return t.text.titleSmall.resized(valueSize, valueLineHeight(valueSize)).withWeight(600);
        });
        value->setAlignment(Qt::AlignRight);
        line->addWidget(label, 0, Qt::AlignVCenter);
        line->addWidget(value, 1, Qt::AlignVCenter);
        column->addWidget(row);
    }
}

PbxFactLine::PbxFactLine(char32_t icon, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 18);
    row->setSpacing(12);
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 1, 0, 0);
    iconColumn->addWidget(new PbxIcon(icon, 20, [](const PbxTheme &t) { return t.colors.text; }));
    // The stretch takes up the spare height, so the icon stays beside the first line when the text
    // wraps.
    iconColumn->addStretch();
    row->addLayout(iconColumn);
    auto *view = new PbxText(text);
    view->setStyleFn([](const PbxTheme &t) {
        return t.text.bodyMedium.withLineHeight(21).withColor(t.colors.textMuted);
    });
    row->addWidget(view, 1, Qt::AlignTop);
}

PbxGroupCard::PbxGroupCard(const QList<QWidget *> &children, int dividerIndent, QWidget *parent)
    : QWidget(parent)
    , m_box(card())
{
    m_box->setClipsChildren(true);
    QVBoxLayout *column = wrap(this, m_box);
    column->setContentsMargins(1, 1, 1, 1);
    for (int i = 0; i < children.size(); ++i) {
        if (i > 0)
            column->addWidget(new PbxRowDivider(dividerIndent));
        // Adding a child to the layout reparents it, so the card owns the views it was given and
        // deletes them with itself.
        column->addWidget(children[i]);
    }
}

PbxChecklist::PbxChecklist(const QString &title, const QStringList &items, bool large,
                           QWidget *parent)
    : QWidget(parent)
{
    PbxBox *box = card();
    QVBoxLayout *column = wrap(this, box);
    column->setContentsMargins(16, 16, 16, 16);
    auto *titleView = new PbxText(title);
    titleView->setStyleFn([](const PbxTheme &t) { return t.text.titleSmall.resized(15, 20); });
    titleView->setHeading(true);
    column->addWidget(titleView);
    for (int i = 0; i < items.size(); ++i) {
        // The gap comes before each item, so it also separates the first item from the title.
        column->addSpacing(large ? 14 : 12);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        const int disc = large ? 24 : 22;
        auto *number = new PbxBox([](const PbxTheme &t) { return t.colors.muted; }, disc / 2.0);
        number->setFixedSize(disc, disc);
        auto *numberLayout = new QVBoxLayout(number);
        numberLayout->setContentsMargins(0, 0, 0, 0);
        auto *digits = new PbxText(QString::number(i + 1));
        digits->setStyleFn([large](const PbxTheme &t) {
            PbxTextStyle s = t.text.labelSmall.withWeight(600).withColor(t.colors.text);
            return large ? s.resized(13, 16) : s;
        });
        digits->setAlignment(Qt::AlignCenter);
        numberLayout->addWidget(digits);
        row->addWidget(number, 0, Qt::AlignTop);
        auto *text = new PbxText(items[i]);
        text->setStyleFn([large](const PbxTheme &t) {
            return large ? t.text.bodyLarge.resized(15, 22)
                         : t.text.bodyMedium.withLineHeight(14 * 1.5);
        });
        row->addWidget(text, 1);
        column->addLayout(row);
    }
}

PbxMeter::PbxMeter(double value, bool warn, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_warn(warn)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PbxMeter::setValue(double value, bool warn)
{
    m_value = value;
    m_warn = warn;
    update();
}

double PbxMeter::shownValue() const
{
    // The stored value stays as given and is limited only when read: 1.4 shows as a full bar and
    // -0.2 as an empty one.
    return std::clamp(m_value, 0.0, 1.0);
}

QColor PbxMeter::barColor() const
{
    const PbxColors &c = pbxColorsOf(this);
    return m_warn ? c.danger : c.primary;
}

void PbxMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 2, 2);
    // Clipping rounds the ends of the track and of the bar within it, while the bar's moving end
    // stays square. At a width of 200, a value of 0.25 fills 50.
    painter.setClipPath(clip);
    painter.fillRect(rect(), pbxColorsOf(this).muted);
    painter.fillRect(QRectF(0, 0, width() * shownValue(), height()), barColor());
}

} // namespace halvestra
