#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

class PbxBox;

// A bordered card holding views with row dividers between them, clipped to its shape.
class PbxGroupCard : public QWidget
{
    Q_OBJECT
public:
    PbxGroupCard(const QList<QWidget *> &children, int dividerIndent, QWidget *parent = nullptr);
    PbxBox *box() const { return m_box; }

private:
    PbxBox *m_box;
};

} // namespace halvestra
