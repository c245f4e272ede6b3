#pragma once

#include "runtime/providers/controller.h"

namespace halvestra {

// A controller over a plain value that its owner sets directly.
template<typename S>
class ValueController : public StateController<S>
{
public:
    explicit ValueController(S initial = S{})
        : StateController<S>(std::move(initial))
    {}
    void set(S next) { this->setState(std::move(next)); }
};

} // namespace halvestra
