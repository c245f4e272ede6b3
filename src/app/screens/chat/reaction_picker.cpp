/*
 * Builds a row of five painted icon buttons from one message and turns a click on each into a call
 * of the given callback with that button's kind. What the user already gave is read from the
 * message once, at construction, and sets each button's label, accessible state and colours.
 * Nothing here changes a button's selected state afterwards, so showing a new choice takes a new
 * picker.
 */
#include "app/screens/chat/reaction_picker.h"

#include "app/screens/chat/reaction_chip.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_wording.h"
#include "l10n/app_localizations.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

#include <array>

namespace halvestra {

namespace {

// Sets both the order across the row and the order of buttons().
constexpr std::array<ReactionKind, 5> pickerOrder = {ReactionKind::agree, ReactionKind::done,
                                                     ReactionKind::thanks, ReactionKind::seen,
                                                     ReactionKind::question};

// A square button of one kind: soft primary when the user already reacted with it.
class PickerButton : public QAbstractButton
{
public:
    PickerButton(ReactionKind kind, bool selected, const QString &label, QWidget *parent)
        : QAbstractButton(parent)
        , m_kind(kind)
        , m_selected(selected)
    {
        setObjectName(QStringLiteral("reaction-picker-button"));
        setUpPbxPaintedButton(this, label);
        setToolTip(label);
        setPbxAccessibleSelected(this, selected);
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PbxTheme &theme = pbxThemeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 2 pixel inset turns the 44 pixel square into a 40 pixel box and leaves room for the
        // outer half of the focus ring's pen.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        // Selection is tested before hover and press, so a selected button keeps its colour under
        // the mouse.
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.colors.primarySoft);
            painter.drawRoundedRect(box, 12, 12);
        } else if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.colors.muted);
            painter.drawRoundedRect(box, 12, 12);
        }
        if (hasFocus()) {
            // A fill above leaves its brush on the painter; clearing it makes this shape an
            // outline only.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(theme.colors.focus, 2));
            painter.drawRoundedRect(box, 12, 12);
        }
        paintPbxIcon(painter, box, reactionGlyph(m_kind), 20,
                     m_selected ? theme.colors.onPrimarySoft : theme.colors.text);
    }

private:
    ReactionKind m_kind;
    bool m_selected;
};

} // namespace

ReactionPicker::ReactionPicker(const Message &message, std::function<void(ReactionKind)> onPick,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reaction-picker"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    setAccessibleName(l10n.chatReactions());
    setPbxAccessibleRole(this, PbxAccessibleRole::group);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const ReactionKind kind : pickerOrder) {
        const std::optional<Reaction> given = message.reaction(kind);
        // A kind that only others gave is present but not mine, and stays unselected.
        const bool mine = given && given->mine;
        auto *button = new PickerButton(kind, mine, reactionToggleHint(l10n, kind, mine), this);
        // Each button needs its own copy of the callback, so it is copied here and not moved.
        connect(button, &QAbstractButton::clicked, this, [onPick, kind] { onPick(kind); });
        // One stretch before each button and one after the last share the spare width equally: at
        // 340 pixels the five buttons take 220 and the six gaps get 20 each.
        row->addStretch();
        row->addWidget(button);
        m_buttons.append(button);
    }
    row->addStretch();
}

} // namespace halvestra
