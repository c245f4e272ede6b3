#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace halvestra {

struct PbxTheme;

// One caption button of the Windows title bar: 46 x 40, its icon in the text colour, the hover
// fill of its kind; its label is the tooltip and the accessible name.
class DesktopCaptionButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { minimize, maximize, close };

    DesktopCaptionButton(Kind kind, const QString &label, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    int iconSize() const { return m_kind == Kind::close ? 16 : 14; }
    QColor hoverColor(const PbxTheme &theme) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Kind m_kind;
    bool m_hovered = false;
};

} // namespace halvestra
