#pragma once

#include "app/screens/files/file_kinds.h"

#include <QPixmap>
#include <QWidget>

namespace halvestra {

class ProviderContainer;

// A node as a square: its thumbnail when it has one and it has arrived, else the fallback icon
// on the soft primary fill. Left out of assistive technology: the row around it speaks for it.
class NodeIcon : public QWidget
{
    Q_OBJECT
public:
    NodeIcon(ProviderContainer &container, const QString &nodeId, FileIcon fallback,
             bool hasThumbnail, int edge, QWidget *parent = nullptr);

    // Rounder corners for larger squares: 12 from 44 px, 10 above 32 px, else 6.
    static qreal cornerRadius(qreal edge);
    bool showsPicture() const { return !m_picture.isNull(); }
    QSize sizeHint() const override { return QSize(m_edge, m_edge); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FileIcon m_fallback;
    int m_edge;
    QPixmap m_picture;
};

} // namespace halvestra
