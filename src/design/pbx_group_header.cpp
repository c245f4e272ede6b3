#include "design/pbx_group_header.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

PbxGroupHeader::PbxGroupHeader(const QString &label, QMargins padding, QWidget *trailing,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(0);
    auto *text = new PbxText(label);
    text->setStyleFn([](const PbxTheme &t) { return t.text.groupHeader(); });
    // The label and a trailing action (a text button is taller than the label) share a middle.
    row->addWidget(text, 1, Qt::AlignVCenter);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    setAccessibleName(label);
    setPbxAccessibleRole(this, PbxAccessibleRole::heading);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace halvestra
