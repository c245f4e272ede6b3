#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>

namespace halvestra {

class PbxText;

// A 1-px line in `border`, inset from the start edge.
class PbxRowDivider : public QWidget
{
    Q_OBJECT
public:
    explicit PbxRowDivider(int indent, QWidget *parent = nullptr);
    int indent() const { return m_indent; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_indent;
};

} // namespace halvestra
