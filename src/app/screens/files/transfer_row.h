#pragma once

#include "features/files/transfer.h"

#include <QWidget>

namespace halvestra {

class PbxText;
class TransferBar;
class TransferController;

// One transfer of the strip: its glyph, name, status line and progress bar, and the controls its
// status allows (cancel while it is under way; retry, when its file is there, and hide once it
// failed; none when done).
class TransferRow : public QWidget
{
    Q_OBJECT
public:
    TransferRow(const Transfer &transfer, TransferController *queue, QWidget *parent = nullptr);

    // The line under the name, as shown.
    QString statusText() const { return m_status; }
    // Shows the progress of the same transfer in the same status: its line and bar change, the
    // controls (and the focus on one) stay.
    void showProgress(const Transfer &transfer);

private:
    QString m_status;
    PbxText *m_line = nullptr;
    TransferBar *m_bar = nullptr;
};

} // namespace halvestra
