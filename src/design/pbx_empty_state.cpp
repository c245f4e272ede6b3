/*
 * Builds a centred column of icon box, title and body text in the constructor, to which the two
 * action methods later append buttons. Both methods reach the column through the widget's own
 * layout, and each call adds at the end, so the order of calls is the order on screen. The views
 * are created without a parent and get one when they are added to a layout.
 */
#include "design/pbx_empty_state.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

PbxEmptyState::PbxEmptyState(char32_t icon, const QString &title, const QString &body,
                             QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.muted; }, 18);
    box->setFixedSize(64, 64);
    // The icon box only decorates; the title and body carry the meaning for assistive technology.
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

PbxButton *PbxEmptyState::setAction(const QString &label, std::function<void()> onAction,
                                    char32_t actionIcon)
{
    // The cast holds because the constructor installs a QVBoxLayout on this widget; replacing that
    // layout with another type would break both action methods.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->addSpacing(24);
    auto *button = new PbxButton(PbxButtonKind::filled, label);
    // An icon of 0, the default, leaves the button with its label alone.
    if (actionIcon)
        button->setGlyph(actionIcon);
    // The callback is copied into the connection, which ends when either the button or this view
    // is destroyed. An empty callback is allowed: calling an empty std::function would throw, so
    // the click then does nothing.
    connect(button, &PbxButton::clicked, this, [onAction] {
        if (onAction)
            onAction();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

PbxButton *PbxEmptyState::setSecondaryAction(const QString &label, std::function<void()> onAction)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The gap is 8 here against 24 in setAction, so a secondary button added after the main one
    // sits close to it as a pair.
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
