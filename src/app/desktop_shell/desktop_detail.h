#pragma once

class QString;
class QWidget;

namespace halvestra {

struct DesktopLocation;
class ProviderContainer;

// The detail screen a location opens (new group, message search, trash, folder, conversation
// details, conversation or thread), or null when it opens none. Screens of different
// conversations, threads and folders carry different keys, so each starts fresh. Without a
// container the files screens are placeholders.
QWidget *desktopDetailFor(const DesktopLocation &location, QWidget *parent,
                          ProviderContainer *container = nullptr);

// The key a detail screen was made with ("" for screens without one).
QString desktopScreenKey(const QWidget *screen);

} // namespace halvestra
