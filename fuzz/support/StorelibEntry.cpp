// The five storelib entries, each forwarding to the registered answer.
#include "StorelibEntry.h"

namespace {

// One answer serves the whole process and all five entries; it stays null until a caller registers
// one.
FuzzStorelibAnswer g_answer = nullptr;

unsigned int forward(unsigned int libraryIndex, _SL_LIB_CMD_PARAM_T* pCmd)
{
    return g_answer != nullptr ? g_answer(libraryIndex, pCmd) : kSlStatusLoadFailed;
}

}  // namespace

extern "C" {

void FuzzStorelibRegister(FuzzStorelibAnswer answer)
{
    // A second registration replaces the first, and registering null brings the load-failed status
    // back for every entry.
    g_answer = answer;
}

unsigned int ProcessLibCommand(_SL_LIB_CMD_PARAM_T* pCmd)
{
    // The index is the only trace of which entry was called.
    return forward(0, pCmd);
}

unsigned int ProcessLibCommandIR(_SL_LIB_CMD_PARAM_T* pCmd)
{
    return forward(1, pCmd);
}

unsigned int ProcessLibCommandIR2(_SL_LIB_CMD_PARAM_T* pCmd)
{
    return forward(2, pCmd);
}

unsigned int ProcessLibCommandIR3(_SL_LIB_CMD_PARAM_T* pCmd)
{
    return forward(3, pCmd);
}

unsigned int ProcessLibCommandIT(_SL_LIB_CMD_PARAM_T* pCmd)
{
    return forward(4, pCmd);
}
}
