#pragma once

#include <QString>
#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The phone layout's tab bar for a page shown above the shell, with the tab of the location
// selected; a tap goes to that tab.
class AppTabBar : public QWidget
{
    Q_OBJECT
public:
    AppTabBar(ProviderContainer &container, QString location, QWidget *parent = nullptr);

private:
    void rebuild();

    ProviderContainer &m_container;
    QString m_location;
    QWidget *m_bar = nullptr;
};

} // namespace halvestra
