#pragma once

// Counts every allocation through operator new in the program, its libraries' included, per
// thread: the benches parse on one thread and read that thread's count, and a plain counter
// costs the measured code less than a locked one. The replacement functions are defined here,
// so exactly one source file of a program includes this.

#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {
inline thread_local std::int64_t allocations = 0;
} // namespace bench

void *operator new(std::size_t size)
{
    ++bench::allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
