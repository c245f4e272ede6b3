#pragma once

#include "design/pbx_box.h"

#include <QList>

namespace halvestra {

// A table of the desktop queues view: a bordered card rounded 16, the muted titles in a row of
// at least 36 px, then the rows of at least 48 px with a rule above each. Each column takes its
// weight's share of the width.
class DesktopQueueTable : public PbxBox
{
    Q_OBJECT
public:
    DesktopQueueTable(const QStringList &titles, const QList<int> &weights,
                      const QList<QList<QWidget *>> &rows, QWidget *parent = nullptr);

    int rowCount() const { return m_rowCount; }

private:
    int m_rowCount;
};

} // namespace halvestra
