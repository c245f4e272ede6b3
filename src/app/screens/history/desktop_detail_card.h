#pragma once

#include "design/pbx_box.h"

class QVBoxLayout;

namespace halvestra {

// A titled panel of the call detail page: the heading above its content, on a panel rounded 16
// with a thin border.
class DesktopDetailCard : public PbxBox
{
    Q_OBJECT
public:
    DesktopDetailCard(const QString &title, QWidget *parent = nullptr);
    QVBoxLayout *content() const { return m_content; }

private:
    QVBoxLayout *m_content;
};

} // namespace halvestra
