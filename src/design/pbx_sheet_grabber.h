#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvestra {

struct PbxTheme;

// The handle at the top of phone sheets; nothing on the desktop.
class PbxSheetGrabber : public QWidget
{
    Q_OBJECT
public:
    explicit PbxSheetGrabber(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvestra
