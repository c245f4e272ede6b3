#pragma once

#include <QWidget>

namespace halvestra {

// A 1-px line in the border colour between two parts of a view: vertical beside a column,
// horizontal under a bar.
class PbxRule : public QWidget
{
    Q_OBJECT
public:
    explicit PbxRule(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvestra
