#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace halvestra {

struct PbxTheme;

// A round status mark of the given diameter in a colour of the theme; hidden from assistive
// technology, which reads the text beside it.
class PbxDot : public QWidget
{
    Q_OBJECT
public:
    using ColorFn = std::function<QColor(const PbxTheme &)>;
    PbxDot(int diameter, ColorFn color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorFn m_color;
};

} // namespace halvestra
