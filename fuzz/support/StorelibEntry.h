// The storelib stand-in of the controller-answer target: a shared library
// whose five entries hand every command record to the registered answer.
#ifndef FUZZ_SUPPORT_STORELIBENTRY_H
#define FUZZ_SUPPORT_STORELIBENTRY_H

#include "StoreLibRecords.h"

extern "C" {

// libraryIndex: 0 libstorelib, 1 to 3 libstorelibir and its generations 2
// and 3, 4 libstorelibit, by the entry the gateway called.
typedef unsigned int (*FuzzStorelibAnswer)(unsigned int libraryIndex, _SL_LIB_CMD_PARAM_T* pCmd);

// Every entry answers 0x8002 until an answer is registered.
void FuzzStorelibRegister(FuzzStorelibAnswer answer);

unsigned int ProcessLibCommand(_SL_LIB_CMD_PARAM_T* pCmd);
unsigned int ProcessLibCommandIR(_SL_LIB_CMD_PARAM_T* pCmd);
unsigned int ProcessLibCommandIR2(_SL_LIB_CMD_PARAM_T* pCmd);
unsigned int ProcessLibCommandIR3(_SL_LIB_CMD_PARAM_T* pCmd);
unsigned int ProcessLibCommandIT(_SL_LIB_CMD_PARAM_T* pCmd);
}

#endif
