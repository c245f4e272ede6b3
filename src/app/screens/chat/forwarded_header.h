#pragma once

#include "features/chat/message.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace halvestra {

class PbxText;

// "Forwarded, from: <author>, <date>" with the forward icon, at the top of a forwarded message;
// in the given colour (an own bubble's), else muted. The parent must already sit below a
// localisation scope.
class ForwardedHeader : public QWidget
{
    Q_OBJECT
public:
    ForwardedHeader(const ForwardedFrom &from, std::optional<QColor> color, QWidget *parent);

    QString text() const;

private:
    PbxText *m_text;
};

} // namespace halvestra
