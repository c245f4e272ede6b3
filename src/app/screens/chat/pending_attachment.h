#pragma once

#include "features/chat/outbox/outbox_entry.h"
#include "features/files/transfer.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

class PbxText;
class ProviderContainer;

// The share of an upload in whole percent, halves away from zero (0.125 is 13).
qint64 uploadPercent(double progress);

// One file of an unsent message: its icon and name, and while its upload runs the percentage
// done, following the transfer queue. The parent must already sit below a localisation scope.
class PendingAttachment : public QWidget
{
    Q_OBJECT
public:
    PendingAttachment(ProviderContainer &container, OutboxAttachment attachment, bool voice,
                      std::function<QColor()> color, QWidget *parent);

    // The percentage shown, empty when none is.
    QString percentText() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow(const TransferList &transfers);
    void arrange();

    OutboxAttachment m_attachment;
    std::function<QColor()> m_color;
    QWidget *m_icon;
    PbxText *m_name;
    PbxText *m_percent;
};

} // namespace halvestra
