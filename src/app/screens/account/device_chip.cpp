/*
 * Draws a label in a rounded tinted box, with colours taken from the theme through functions
 * rather than stored as values.
 */
#include "app/screens/account/device_chip.h"

#include "design/pbx_box.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>

namespace halvestra {

DeviceChip::DeviceChip(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("account-chip"));
    auto *box = new PbxBox([](const PbxTheme &t) { return t.colors.primarySoft; }, 6);
    auto *text = new PbxText(label);
    text->setStyleFn(
        [](const PbxTheme &t) { return t.text.labelSmall.withColor(t.colors.onPrimarySoft); });
    auto *inner = new QHBoxLayout(box);
    inner->setContentsMargins(6, 1, 6, 1);
    inner->addWidget(text);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    // Holds the chip at its size hint in both directions, so a row with room to spare cannot
    // stretch it past its text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace halvestra
