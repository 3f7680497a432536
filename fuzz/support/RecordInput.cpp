// Records from fuzz input.
#include "RecordInput.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

// Turns one fuzz input into a short list of device records, with sizes capped so a single input
// stays cheap. RecordsFromInput owns the records it builds, and RecordList lends them out as plain
// pointers, so the owning vector must outlive the list.
const std::size_t kMaxRecords = 4;
const std::size_t kMaxTextLength = 96;

}  // namespace

namespace fuzz {

std::vector<std::unique_ptr<CDeviceInfo>> RecordsFromInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::unique_ptr<CDeviceInfo>> records;
    const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, kMaxRecords);
    for (std::size_t i = 0; i < count; ++i) {
        // The order of the consume calls decides which bytes reach which field; changing it gives
        // saved corpus inputs another meaning.
        std::unique_ptr<CDeviceInfo> record(new CDeviceInfo());
        // 0 unknown, 1 PCI, 2 non-PCI, and 3, the one other value the type holds.
        record->setDeviceType(static_cast<CDeviceInfo::eDeviceType>(input.ConsumeIntegralInRange<int>(0, 3)));
        // A random int is rarely 0, so a coin flip picks success often enough to reach the
        // elements written for good records. Once the input is used up, the flip gives false and
        // the status becomes the lowest int, a failure.
        record->setStatus(input.ConsumeBool() ? 0 : input.ConsumeIntegral<int>());
        record->setUpdateStatus(input.ConsumeBool() ? 0 : input.ConsumeIntegral<int>());
        record->setMessageID(input.ConsumeIntegral<int>());
        record->setRebootRequired(input.ConsumeBool());

        SPCIInfo ids;
        ids.strVendorID = input.ConsumeRandomLengthString(kMaxTextLength);
        ids.strDeviceID = input.ConsumeRandomLengthString(kMaxTextLength);
        ids.strSubVendorID = input.ConsumeRandomLengthString(kMaxTextLength);
        ids.strSubDeviceID = input.ConsumeRandomLengthString(kMaxTextLength);
        record->setPCIInfo(ids);
        record->setComponentID(input.ConsumeRandomLengthString(kMaxTextLength));
        record->setDisplay(input.ConsumeRandomLengthString(kMaxTextLength));
        record->setEnumId(input.ConsumeRandomLengthString(kMaxTextLength));
        record->setComponentType(input.ConsumeRandomLengthString(kMaxTextLength));
        record->setVersion(input.ConsumeRandomLengthString(kMaxTextLength));
        record->setDeviceName(input.ConsumeRandomLengthString(kMaxTextLength));
        record->setErrorMsg(input.ConsumeRandomLengthString(kMaxTextLength));
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<CDeviceInfo*> RecordList(const std::vector<std::unique_ptr<CDeviceInfo>>& records)
{
    std::vector<CDeviceInfo*> list;
    for (const auto& record : records) {
        list.push_back(record.get());
    }
    return list;
}

}  // namespace fuzz
