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
    row->addWidget(text, 1, Qt::AlignBottom);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignBottom);
    setAccessibleName(label);
    setPbxAccessibleRole(this, PbxAccessibleRole::heading);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace halvestra
