#pragma once

#include <QString>

class QWidget;

namespace halvestra {

class ProviderContainer;
struct DesktopLocation;

// The phone-sized screen of a section (and of the calls section's view) with the route the
// mobile shell shows it under.
struct DesktopSectionScreen
{
    QString route;
    QWidget *screen = nullptr;
};

DesktopSectionScreen desktopSectionScreen(ProviderContainer &container,
                                          const DesktopLocation &location, QWidget *parent);

} // namespace halvestra
