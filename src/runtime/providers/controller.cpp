/*
 * Ties the guards handed to a controller's coroutines to its disposal and request count.
 */
#include "runtime/providers/controller.h"

namespace halvestra {

ControllerBase::ControllerBase(QObject *parent)
    : QObject(parent)
{}

ControllerBase::~ControllerBase() = default;

void ControllerBase::markDisposed()
{
    m_disposed = true;
    // Every guard taken so far fails from now on.
    m_generation.advance();
}

AliveGuard ControllerBase::guard() const
{
    if (m_disposed)
        return {};
    return AliveGuard(this, m_generation);
}

AliveGuard ControllerBase::nextRequest()
{
    if (m_disposed)
        return {};
    // Advancing before taking the guard outdates the earlier guards but not the one returned here.
    m_generation.advance();
    return AliveGuard(this, m_generation);
}

} // namespace halvestra
