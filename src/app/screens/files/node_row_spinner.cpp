/*
 * Centres a spinner in a padded row; the layout parents it to the row, which therefore owns and
 * deletes it.
 */
#include "app/screens/files/node_row_spinner.h"

#include "design/pbx_spinner.h"

#include <QHBoxLayout>

namespace halvestra {

NodeRowSpinner::NodeRowSpinner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("node-row-spinner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->addWidget(new PbxSpinner(this), 0, Qt::AlignCenter);
}

} // namespace halvestra
