#pragma once

#include <QAbstractButton>

#include <functional>

namespace halvestra {

// One item of the rail: the icon over its label (or the icon alone, with the label as tooltip),
// the highlight when selected, and a count badge over the icon.
class DesktopRailItem : public QAbstractButton
{
    Q_OBJECT
public:
    struct Parts
    {
        char32_t icon = 0;
        QString label;
        bool selected = false;
        std::function<void()> onTap;
        int badge = 0;
        QString badgeLabel; // what assistive technology hears after the label
        bool iconOnly = false;
    };

    explicit DesktopRailItem(Parts parts, QWidget *parent = nullptr);

    bool selected() const { return m_parts.selected; }
    int badge() const { return m_parts.badge; }
    QString label() const { return m_parts.label; }
    // The badge as drawn: the count below 100, else "99+"; empty without a badge.
    QString badgeText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void nextCheckState() override;

private:
    Parts m_parts;
    bool m_hovered = false;
};

} // namespace halvestra
