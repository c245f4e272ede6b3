#pragma once

#include "design/pbx_count_badge.h"

#include <QAbstractButton>

namespace halvestra {

// One row of an area's sub-navigation: icon, label and a count badge from 1 on. Assistive
// technology hears one button, selected or not, named by the label and, with a count, ", " and
// the badge's label.
class DesktopSubNavItem : public QAbstractButton
{
    Q_OBJECT
public:
    struct Badge
    {
        int count = 0;
        QString label;
        PbxBadgeTone tone = PbxBadgeTone::primary;
    };

    DesktopSubNavItem(char32_t icon, const QString &label, bool selected, Badge badge,
                      QWidget *parent = nullptr);

    bool selected() const { return m_selected; }
    const Badge &badge() const { return m_badge; }
    QString label() const { return text(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
    bool m_selected;
    Badge m_badge;
};

} // namespace halvestra
