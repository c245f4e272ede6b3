#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// A check circle (several may be marked) or a radio ring (one choice).
class PbxSelectionMark : public QWidget
{
    Q_OBJECT
public:
    PbxSelectionMark(bool selected, bool multiple, QWidget *parent = nullptr);
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    bool m_multiple;
};

} // namespace halvestra
