// Commands the gateway tests send straight to the router.
#ifndef TESTS_GATEWAY_GATEWAYCOMMANDS_H
#define TESTS_GATEWAY_GATEWAYCOMMANDS_H

#include <cstring>
#include <vector>

#include "ZEBStoreLibTalker.h"

// Controller information (1/0) straight to the router: a command that gets
// no init command before it. seenId receives the id the record then holds.
inline unsigned int sendCtrlInfo(ZEBStoreLibTalker& talker, unsigned int ctrlId, unsigned int* seenId = nullptr)
{
    std::vector<unsigned char> answer(2384, 0);
    _SL_LIB_CMD_PARAM_T record;
    std::memset(&record, 0, sizeof(record));
    record.cmdType = 1;
    record.cmd = 0;
    record.ctrlId = ctrlId;
    record.dataSize = static_cast<uint32_t>(answer.size());
    record.pData = answer.data();
    unsigned int status = talker.ProcessLibCommand(&record);
    if (seenId != nullptr) {
        *seenId = record.ctrlId;
    }
    return status;
}

#endif
