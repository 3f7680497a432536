// Device records made from fuzz input for the writer targets: every text,
// the device type, both statuses, the message id and the reboot flag.
#ifndef FUZZ_SUPPORT_RECORDINPUT_H
#define FUZZ_SUPPORT_RECORDINPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DeviceInfo.h"

namespace fuzz {

// Up to four records; texts come from the front of the input, numbers from its end.
std::vector<std::unique_ptr<CDeviceInfo>> RecordsFromInput(const uint8_t* data, std::size_t size);

// The list as an executor hands it to a writer.
std::vector<CDeviceInfo*> RecordList(const std::vector<std::unique_ptr<CDeviceInfo>>& records);

}  // namespace fuzz

#endif
