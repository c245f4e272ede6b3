#pragma once

#include "design/pbx_tap_row.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace halvestra {

class PbxAvatar;

// One entry of the desktop contacts list: the avatar, the name with an optional muted suffix,
// and a second line that may start with a coloured presence word. Both lines end in an
// ellipsis; the chosen row has the selected fill.
class DesktopContactRow : public PbxTapRow
{
    Q_OBJECT
public:
    struct Presence
    {
        QString label;
        QColor color;
    };
    struct Content
    {
        QString name;
        QString suffix;
        std::optional<Presence> presence;
        QString subtitle;
    };

    DesktopContactRow(PbxAvatar *avatar, Content content, bool selected,
                      std::function<void()> onTap, QWidget *parent);

    const Content &content() const { return m_content; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PbxAvatar *m_avatar;
    Content m_content;
    bool m_selected;
};

} // namespace halvestra
