#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// The 36 x 36 tool button of the desktop panes, headers and docks: a glyph with its tooltip,
// rounded by the desktop control radius. No press action disables it; a selected flag shows the
// soft primary fill and is announced as the toggled state.
class DesktopIconButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int side = 36;

    DesktopIconButton(char32_t icon, const QString &tooltip, std::function<void()> onPressed,
                      int iconSize = 18, QWidget *parent = nullptr);

    void setForeground(std::function<QColor(const PbxTheme &)> color);
    void setSelected(std::optional<bool> selected);
    std::optional<bool> selected() const { return m_selected; }
    char32_t icon() const { return m_icon; }
    int iconSize() const { return m_iconSize; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    char32_t m_icon;
    int m_iconSize;
    std::function<QColor(const PbxTheme &)> m_foreground;
    std::optional<bool> m_selected;
    bool m_hovered = false;
};

} // namespace halvestra
