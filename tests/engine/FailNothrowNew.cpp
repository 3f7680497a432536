// Preloaded into ctrlpkg by the tests: the non-throwing operator new gives
// null on its Nth call of the process, N from FAIL_NOTHROW_NEW; every
// other call goes to the next definition (the C++ library's).
#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

typedef void* (*NothrowNew)(std::size_t, const std::nothrow_t&);

long g_nCalls = 0;

}  // namespace

void* operator new(std::size_t nSize, const std::nothrow_t& tag) noexcept
{
    static const NothrowNew pfnNext =
        reinterpret_cast<NothrowNew>(dlsym(RTLD_NEXT, "_ZnwmRKSt9nothrow_t"));
    static const char* const pszFail = std::getenv("FAIL_NOTHROW_NEW");
    ++g_nCalls;
    if (pszFail != nullptr && std::atol(pszFail) == g_nCalls) {
        return nullptr;
    }
    return pfnNext != nullptr ? pfnNext(nSize, tag) : std::malloc(nSize == 0 ? 1 : nSize);
}
