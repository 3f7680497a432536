// Replaces the global allocation functions of the test executable; they
// allocate with malloc, as the default ones do, unless a failure is armed.
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

bool g_bFailNext = false;
bool g_bFailNextNothrow = false;

}  // namespace

void failNextAllocation()
{
    g_bFailNext = true;
}

void failNextNothrowAllocation()
{
    g_bFailNextNothrow = true;
}

void* operator new(std::size_t nSize)
{
    if (g_bFailNext) {
        g_bFailNext = false;
        throw std::bad_alloc();
    }
    void* p = std::malloc(nSize == 0 ? 1 : nSize);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept
{
    if (g_bFailNextNothrow) {
        g_bFailNextNothrow = false;
        return nullptr;
    }
    return std::malloc(nSize == 0 ? 1 : nSize);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
