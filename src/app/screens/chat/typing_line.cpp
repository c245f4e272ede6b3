/*
 * Turns the list of typers into one localised sentence, shown on a single line beside a painted
 * bubble and repeated as the widget's accessible name. The constructor and later updates both go
 * through setTypers, which compares the new sentence with the label's text, so the label itself
 * remembers what was last announced. The bubble depends on the theme alone and holds no typing
 * state.
 */
#include "app/screens/chat/typing_line.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_wording.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace halvestra {

namespace {

// The bubble with its dots; they stand still, the sentence beside them says the rest.
class TypingBubble : public QWidget
{
public:
    explicit TypingBubble(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(40, 24);
        setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxColors &colors = pbxColorsOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the 1 px outline lies on whole pixels and is not cut
        // off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        constexpr qreal round = 11;
        constexpr qreal tail = 4; // the corner next to the speaker
        QPainterPath path;
        path.moveTo(box.left() + round, box.top());
        path.arcTo(QRectF(box.right() - 2 * round, box.top(), 2 * round, 2 * round), 90, -90);
        path.arcTo(QRectF(box.right() - 2 * round, box.bottom() - 2 * round, 2 * round, 2 * round),
                   0, -90);
        // arcTo draws the straight edge up to each arc's start; this corner, bottom left, takes
        // the radius of 4 instead of 11.
        path.arcTo(QRectF(box.left(), box.bottom() - 2 * tail, 2 * tail, 2 * tail), 270, -90);
        path.arcTo(QRectF(box.left(), box.top(), 2 * round, 2 * round), 180, -90);
        path.closeSubpath();
        painter.fillPath(path, colors.surface);
        painter.setPen(QPen(colors.border, 1));
        painter.drawPath(path);
        constexpr std::array<qreal, 3> opacities = {1.0, 0.7, 0.45};
        constexpr qreal dot = 5;
        constexpr qreal gap = 4;
        // Centres the row of dots: (40 - 15 - 8) / 2 leaves 8.5 px at each side.
        const qreal start = (width() - 3 * dot - 2 * gap) / 2;
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            QColor color = colors.textMuted;
            color.setAlphaF(color.alphaF() * opacities[i]);
            painter.setBrush(color);
            painter.drawEllipse(QRectF(start + i * (dot + gap), (height() - dot) / 2.0, dot, dot));
        }
    }
};

} // namespace

TypingLine::TypingLine(const QList<ActorRef> &typers, QWidget *parent)
    : QWidget(parent)
    , m_text(new PbxText)
{
    setObjectName(QStringLiteral("typing-line"));
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new TypingBubble(this));
    m_text->setStyleFn([](const PbxTheme &t) {
        return t.text.bodySmall.resized(13, t.text.bodySmall.lineHeight())
            .withColor(t.colors.textMuted);
    });
    m_text->setMaxLines(1);
    row->addWidget(m_text, 1);
    setTypers(typers);
}

void TypingLine::setTypers(const QList<ActorRef> &typers)
{
    const QString sentence = typingText(AppLocalizations::of(this), typers);
    // An unchanged sentence is not announced again. The accessible name is set only below, so the
    // constructor's first call gets past this check whatever text the label starts with.
    if (sentence == m_text->text() && !accessibleName().isEmpty())
        return;
    m_text->setText(sentence);
    setAccessibleName(sentence);
    announcePbxChange(this);
    Q_EMIT announced(sentence);
}

QString TypingLine::text() const
{
    return m_text->text();
}

} // namespace halvestra
