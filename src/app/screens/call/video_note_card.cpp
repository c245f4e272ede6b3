/*
 * Builds the card for a video note from a VideoNoteContent value, as one PbxBox holding the texts,
 * the optional spinner and the buttons. The content is read once while the card is built, so a
 * changed note needs a new card. The card is returned without a parent, and the caller has to
 * place or own it. Each button keeps a copy of its entry's action and runs it when clicked.
 */
#include "app/screens/call/video_note_card.h"

#include "app/screens/call/call_brand_text.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

namespace {

class NoteButton : public QAbstractButton
{
public:
    NoteButton(const QString &label, bool primary)
        : m_primary(primary)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

    QSize sizeHint() const override
    {
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // Leaves 16 px on each side of the label but never goes below 44: a 10 px label gives 42,
        // so the width becomes 44, while a 60 px label gives 92.
        return QSize(std::max(44, textWidth + 32), 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colours are looked up on each paint rather than stored in the button.
        const PbxColors &c = pbxColorsOf(this);
        // Half a pixel inwards centres the 1 px pen on whole pixels, so the border is sharp and is
        // not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_primary ? c.onBrand : c.brandBorder, 1));
        painter.setBrush(m_primary ? c.onBrand : Qt::transparent);
        painter.drawRoundedRect(box, 12, 12);
        QFont font = painter.font();
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(m_primary ? c.brandDeep : c.onBrand);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_primary;
};

} // namespace

QWidget *videoNoteCard(const VideoNoteContent &content)
{
    auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.brandFill; }, 16);
    card->setMaximumWidth(420);
    if (content.warning)
        card->setBorder([](const PbxTheme &t) { return t.colors.brandWarning; }, 1.5);
    setPbxAccessibleRole(card, PbxAccessibleRole::liveRegion);
    // The title is used only when it is asked for and not empty; otherwise the name falls back to
    // the text.
    card->setAccessibleName(content.announceTitle && !content.title.isEmpty() ? content.title
                                                                              : content.text);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    if (content.spinner) {
        auto *spinner = new PbxSpinner;
        spinner->setFixedSize(18, 18);
        row->addWidget(spinner, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const auto onBrand = [](const PbxColors &c) { return c.onBrand; };
    if (!content.title.isEmpty()) {
        PbxText *title = callBrandText(content.title, 15, 600, onBrand);
        title->setObjectName(QStringLiteral("video-note-title"));
        title->setAlignment(Qt::AlignLeft);
        texts->addWidget(title);
    }
    PbxText *text = callBrandText(content.text, 14, 400, onBrand);
    text->setObjectName(QStringLiteral("video-note-text"));
    text->setAlignment(Qt::AlignLeft);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    column->addLayout(row);

    if (!content.actions.isEmpty()) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        // The leading stretch takes the spare width and so pushes the buttons to the far end of
        // the row.
        buttons->addStretch();
        for (const VideoNoteAction &action : content.actions) {
            auto *button = new NoteButton(action.label, action.primary);
            // With the card as the connection's context, the action is no longer called once the
            // card is destroyed.
            QObject::connect(button, &QAbstractButton::clicked, card, action.action);
            buttons->addWidget(button);
        }
        column->addLayout(buttons);
    }
    return card;
}

} // namespace halvestra
