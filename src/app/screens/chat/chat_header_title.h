#pragma once

#include <QWidget>

namespace halvestra {

// A chat page's header title: the title view with an optional subtitle view under it,
// left-aligned and only as tall as they are.
class ChatHeaderTitle : public QWidget
{
    Q_OBJECT
public:
    explicit ChatHeaderTitle(QWidget *title, QWidget *subtitle = nullptr,
                             QWidget *parent = nullptr);
};

} // namespace halvestra
