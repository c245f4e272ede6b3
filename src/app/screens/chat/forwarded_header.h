#pragma once

#include "features/chat/message.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace halvestra {

// "Forwarded, from: <author>, <date>" with the forward icon, at the top of a forwarded message,
// one slanted line; in the given colour (an own bubble's), else muted. The parent must already
// sit below a localisation scope.
class ForwardedHeader : public QWidget
{
    Q_OBJECT
public:
    ForwardedHeader(const ForwardedFrom &from, std::optional<QColor> color, QWidget *parent);

    QString text() const { return m_text; }
    QColor color() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::optional<QColor> m_color;
};

} // namespace halvestra
