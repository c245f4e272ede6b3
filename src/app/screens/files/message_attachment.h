#pragma once

#include "features/chat/message.h"
#include "features/files/transfer.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

#include <functional>
#include <optional>

namespace halvestra {

class ProviderContainer;

// A file inside a chat message: the picture of an image once its thumbnail has arrived, else a
// row with the file's icon, name, and kind and size, or the share done while it downloads. A
// press downloads the file (or reuses the copy on the device) and opens it. `alone` when the card
// is all its bubble holds: the row then takes the bubble's width. The parent must already sit
// below a localisation scope.
class MessageAttachment : public QAbstractButton
{
    Q_OBJECT
public:
    MessageAttachment(ProviderContainer &container, NodeRef node, std::function<QColor()> content,
                      bool alone, QWidget *parent);

    static constexpr int pictureWidth = 220;
    static constexpr int pictureMaxHeight = 280;

    const NodeRef &node() const { return m_node; }
    // The line under the name: "Waiting" or the percentage while a download of the node is under
    // way, else the kind label and the size.
    QString subLabel() const { return m_subLabel; }
    bool showsPicture() const { return !m_picture.isNull(); }
    // The download under way for this node, if any.
    const std::optional<Transfer> &download() const { return m_download; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(const TransferList &transfers);
    void paintPicture(QPainter &painter) const;
    void paintRow(QPainter &painter) const;
    int textWidth(int width) const;
    int trailingWidth() const;

    ProviderContainer &m_container;
    NodeRef m_node;
    std::function<QColor()> m_content;
    bool m_alone;
    QString m_kindAndSize;
    QString m_subLabel;
    std::optional<Transfer> m_download;
    QPixmap m_picture;
};

} // namespace halvestra
