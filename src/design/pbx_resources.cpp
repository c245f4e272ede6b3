#include "design/pbx_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerPbxResources()
{
    Q_INIT_RESOURCE(fonts);
    Q_INIT_RESOURCE(brand);
}

namespace halvestra {

void ensurePbxResources()
{
    static const bool registered = [] {
        registerPbxResources();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace halvestra
