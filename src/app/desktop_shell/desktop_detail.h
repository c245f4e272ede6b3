#pragma once

class QString;
class QWidget;

namespace halvestra {

class ProviderContainer;
struct DesktopLocation;

// The detail screen a location opens (new group, message search, trash, folder, conversation
// details, conversation or thread), or null when it opens none. Screens of different
// conversations, threads and folders carry different keys, so each starts fresh. The parent
// must already sit below a localisation scope.
QWidget *desktopDetailFor(ProviderContainer &container, const DesktopLocation &location,
                          QWidget *parent);

// The key a detail screen was made with ("" for screens without one).
QString desktopScreenKey(const QWidget *screen);

} // namespace halvestra
