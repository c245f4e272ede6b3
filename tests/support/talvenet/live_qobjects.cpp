#include "support/talvenet/live_qobjects.h"

#include <QObject>

#include <cstddef>

// Qt's hook table (exported by QtCore, declared only in a private header): slots 3 and 4 are
// called for every QObject made and destroyed.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace talvenet::testing {

namespace {

constexpr std::size_t kAddQObject = 3;
constexpr std::size_t kRemoveQObject = 4;

using Hook = void (*)(QObject *);

std::int64_t live = 0;
Hook previousAdd = nullptr;
Hook previousRemove = nullptr;

void added(QObject *object)
{
    ++live;
    if (previousAdd)
        previousAdd(object);
}

void removed(QObject *object)
{
    --live;
    if (previousRemove)
        previousRemove(object);
}

} // namespace

LiveQObjects::LiveQObjects()
{
    live = 0;
    previousAdd = reinterpret_cast<Hook>(qtHookData[kAddQObject]);
    previousRemove = reinterpret_cast<Hook>(qtHookData[kRemoveQObject]);
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&added);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&removed);
}

LiveQObjects::~LiveQObjects()
{
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(previousAdd);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(previousRemove);
}

std::int64_t LiveQObjects::count() const
{
    return live;
}

} // namespace talvenet::testing
