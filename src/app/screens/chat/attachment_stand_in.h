#pragma once

#include "features/chat/message.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxText;

// A file of a message as a plain card: the file icon, its name on one line and its size. Files
// cannot be opened from the timeline yet. The parent must already sit below a localisation
// scope.
class AttachmentStandIn : public QWidget
{
    Q_OBJECT
public:
    AttachmentStandIn(const NodeRef &node, std::function<QColor()> color, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_icon;
    PbxText *m_name;
    PbxText *m_size;
};

} // namespace halvestra
