#include "app/screens/phone/minimised_call_frame.h"

#include <QVBoxLayout>

namespace halvestra {

MinimisedCallFrame::MinimisedCallFrame(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("minimised-call-frame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

} // namespace halvestra
