/*
 * Builds a selectable row around a content widget supplied by one of two factories, one for typed
 * numbers and one for colleagues. Whether a tap callback exists decides everything else: with one
 * the row is enabled and carries a selection mark, without one it is disabled and faded. Selection
 * is fixed at construction, so a changed choice needs a new row.
 */
#include "app/screens/call/transfer_target_row.h"

#include "app/screens/contacts/team_member_summary.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_selection_mark.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

TransferTargetRow::TransferTargetRow(bool selected, const QString &note, std::function<void()> tap,
                                     QWidget *content, QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_note(note)
    , m_content(content)
{
    setObjectName(QStringLiteral("transfer-target"));
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setPbxAccessibleSelected(this, selected);
    setEnabled(bool(tap));
    setMinimumHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    if (tap) {
        setCursor(Qt::PointingHandCursor);
        // The callback is moved away here, so the code below asks isEnabled() and must not test
        // tap again.
        connect(this, &QAbstractButton::clicked, this, [tap = std::move(tap)] { tap(); });
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    content->setParent(this);
    // Presses on the content have to reach the row, because the button itself emits clicked().
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!isEnabled()) {
        auto *fade = new QGraphicsOpacityEffect(content);
        fade->setOpacity(0.6);
        content->setGraphicsEffect(fade);
    }
    row->addWidget(content, 1);
    if (isEnabled())
        row->addWidget(new PbxSelectionMark(selected, false, this), 0, Qt::AlignVCenter);
    column->addLayout(row);
    if (!note.isEmpty()) {
        auto *noteRow = new QHBoxLayout;
        noteRow->setSpacing(8);
        noteRow->addWidget(
            new PbxIcon(lucide::info, 16, [](const PbxTheme &t) { return t.colors.onPrimarySoft; }),
            0, Qt::AlignTop);
        auto *text = new PbxText(note);
        text->setObjectName(QStringLiteral("transfer-target-note"));
        text->setStyleFn([](const PbxTheme &t) {
            return t.text.bodySmall.resized(13, 18).withColor(t.colors.onPrimarySoft);
        });
        text->setAccessibleName(note);
        setPbxAccessibleRole(text, PbxAccessibleRole::liveRegion);
        noteRow->addWidget(text, 1);
        column->addLayout(noteRow);
    }
    // The name is copied once, so the content needs its accessible name before the row is
    // constructed, as both factories ensure.
    setAccessibleName(content->accessibleName());
}

TransferTargetRow *TransferTargetRow::forNumber(const QString &text, bool selected,
                                                std::function<void()> choose)
{
    auto *content = new PbxText(text);
    content->setStyleFn([](const PbxTheme &t) { return t.text.bodyLarge; });
    content->setAccessibleName(text);
    return new TransferTargetRow(selected, QString(), std::move(choose), content);
}

TransferTargetRow *TransferTargetRow::forColleague(const TeamMember &member,
                                                   const std::optional<QString> &callNumber,
                                                   bool selected, const QString &note,
                                                   std::function<void()> choose, QWidget *parent)
{
    // Without a call number no colleague counts as being on this call.
    const bool onThisCall = callNumber && member.primaryNumber == *callNumber;
    auto *summary = new TeamMemberSummary(member, onThisCall, parent);
    summary->setAccessibleName(member.displayName);
    // The empty callback makes the row disabled; the caller's selection, note and choose callback
    // are dropped, so the call's own party can never appear chosen.
    if (onThisCall)
        return new TransferTargetRow(false, QString(), {}, summary);
    return new TransferTargetRow(selected, note, std::move(choose), summary);
}

void TransferTargetRow::paintEvent(QPaintEvent *)
{
    // An unselected row paints no background of its own. The content, mark and note are child
    // widgets and draw themselves over the fill.
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, pbxColorsOf(this).primarySoft);
}

} // namespace halvestra
