#pragma once

#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The root of every page. Until the router lands it is an empty page in the window colour.
class RootView : public QWidget
{
    Q_OBJECT
public:
    explicit RootView(ProviderContainer &container, QWidget *parent = nullptr);

private:
    ProviderContainer *m_container;
};

} // namespace halvestra
