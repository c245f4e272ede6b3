#pragma once

#include "design/pbx_text_style.h"
#include "features/chat/message.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace halvestra {

// The small "edited" mark of a changed message; a tap explains what an edit means. In the given
// colour (an own bubble's), else muted. The parent must already sit below a localisation scope.
class EditedLabel : public QAbstractButton
{
    Q_OBJECT
public:
    EditedLabel(const Message &message, std::optional<QColor> color, QWidget *parent);

    QColor color() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PbxTextStyle style() const;

    Message m_message;
    std::optional<QColor> m_color;
};

} // namespace halvestra
