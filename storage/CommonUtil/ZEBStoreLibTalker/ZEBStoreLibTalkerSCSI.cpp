// SCSI pass-through through storelib, and SEND DIAGNOSTIC / RECEIVE
// DIAGNOSTIC RESULTS built on it.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "LittleEndian.h"
#include "Logger.h"
#include "ZEBStoreLibTalker.h"

namespace {

// Sends a SCSI command to a device by wrapping CDB, data and sense area in one zeroed pass-through
// record, which travels as the data of a storelib command. Both SCSIPassThrough overloads allocate
// the record, let sendRecord fill it, send it and copy the data back, then read the SCSI status
// and sense bytes out of it. They differ in how they report a failure and in who gets the sense
// bytes. The two diagnostic methods build a six-byte CDB and use the overload that logs the sense.
const int kNoRecordResult = 3;
const unsigned char kDirectionToDevice = 1;
const unsigned char kDirectionFromDevice = 2;
const unsigned char kDirectionBoth = 3;
const uint16_t kPtFixed30 = 30;

const unsigned char kOpSendDiagnostic = 0x1D;
const unsigned char kOpReceiveDiagnostic = 0x1C;
const unsigned char kSendDiagPageFormat = 0x10;
const unsigned char kReceiveDiagPageCodeValid = 0x01;
const unsigned short kReceiveDiagAllocation = 256;

void logText(const char* file, int line, const std::string& text)
{
    CLogger::GetInstance()->log(file, line, text);
}

// One pass-through record for one call.
class CPassThroughRecord {
public:
    // The size is set before the bytes because members are initialised in declaration order and
    // the allocation reads it. The empty parentheses zero the record, so fields that sendRecord
    // does not set go out as 0. A negative length or a failed allocation leaves the pointer null,
    // which valid() reports.
    explicit CPassThroughRecord(int length)
        : m_length(length),
          m_size(static_cast<size_t>(length) + kPtExtraSize),
          m_bytes(length >= 0 ? new (std::nothrow) unsigned char[m_size]() : nullptr)
    {
    }
    bool valid() const { return m_bytes != nullptr; }
    unsigned char* bytes() { return m_bytes.get(); }
    size_t size() const { return m_size; }
    unsigned char* dataArea() { return m_bytes.get() + kPtDataOffset; }
    size_t dataLength() const { return static_cast<size_t>(m_length); }

private:
    int m_length;
    size_t m_size;
    std::unique_ptr<unsigned char[]> m_bytes;
};

// Fills the record, sends it and copies the data area back into buffer,
// whatever the direction and the status. Returns the storelib status.
unsigned int sendRecord(ZEBStoreLibTalker& talker, CPassThroughRecord& record, unsigned int ctrlId,
                        unsigned short deviceId, const void* cdb, unsigned char cdbLength,
                        void* buffer, unsigned char direction)
{
    // The record must have passed valid() before this point, as the pointer is not tested again.
    unsigned char* rec = record.bytes();
    le::put16(rec, kPtDeviceIdOffset, deviceId);
    le::put8(rec, kPtFixedOneOffset, 1);
    le::put8(rec, kPtFixedZeroOffset, 0);
    le::put8(rec, kPtDirectionOffset, direction);
    le::put16(rec, kPtFixed30Offset, kPtFixed30);
    le::put8(rec, kPtCdbLengthOffset, cdbLength);
    // The CDB field holds 16 bytes; a longer CDB would run into the sense data.
    size_t cdbBytes = cdbLength < kPtCdbSize ? cdbLength : kPtCdbSize;
    if (cdbBytes != 0) {
        std::memcpy(rec + kPtCdbOffset, cdb, cdbBytes);
    }
    le::put32(rec, kPtDataLengthOffset, static_cast<uint32_t>(record.dataLength()));
    // Only outgoing data is copied in. For a read the area goes out zeroed, so bytes that nobody
    // fills come back to the caller as 0.
    if ((direction == kDirectionToDevice || direction == kDirectionBoth) && record.dataLength() != 0) {
        std::memcpy(record.dataArea(), buffer, record.dataLength());
    }

    // The device id is needed twice: inside the pass-through record and as the reference of the
    // storelib command that carries it.
    unsigned char deviceRef[kSlDeviceRefSize] = {0};
    le::put16(deviceRef, 0, deviceId);
    // The size given is that of the whole record, header and sense area included, not just the
    // data length.
    unsigned int status = talker.ProcessLibCommand(kSlTypePassThrough, kSlCmdPassThrough, ctrlId,
                                                   deviceRef, rec,
                                                   static_cast<unsigned int>(record.size()), 0xFF);
    // With a zero length neither copy runs, so buffer may then be null; otherwise it must hold the
    // full data length in either direction.
    if (record.dataLength() != 0) {
        std::memcpy(buffer, record.dataArea(), record.dataLength());
    }
    return status;
}

}  // namespace

// One return value carries two levels: a non-zero storelib status comes back as it is, and
// otherwise the SCSI status does. So 0 means that both the transport and the device reported
// success, while another value does not by itself tell which level it came from.
int ZEBStoreLibTalker::SCSIPassThrough(unsigned int ctrlId, unsigned short deviceId, void* cdb,
                                       unsigned char cdbLength, void* buffer, int length,
                                       unsigned char direction)
{
    CPassThroughRecord record(length);
    if (!record.valid()) {
        return kNoRecordResult;
    }
    unsigned int status =
        sendRecord(*this, record, ctrlId, deviceId, cdb, cdbLength, buffer, direction);
    if (status != 0) {
        std::ostringstream oss;
        oss << "ZEBStoreLibTalker::SCSIPassThrough: non-zero retval = " << std::hex << status;
        CLogger::GetInstance()->log(__FILE__, __LINE__, oss);
        return static_cast<int>(status);
    }
    logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SCSIPassThrough: GOOD calling ProcessLibCommand");
    // Storelib can deliver a command that the device then refuses, so this second check is needed.
    // A CHECK CONDITION, for example, leaves 2 here; the sense bytes are logged and 2 is returned.
    unsigned int scsiStatus = le::get8(record.bytes(), kPtScsiStatusOffset);
    if (scsiStatus == 0) {
        return 0;
    }
    std::ostringstream oss;
    oss << "ZEBStoreLibTalker::SCSIPassThrough: GOOD RC: but non-zero SCSIStatus=" << scsiStatus;
    CLogger::GetInstance()->log(__FILE__, __LINE__, oss);
    logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SCSIPassThrough: SenseData=");
    std::ostringstream senseLine;
    for (size_t i = 0; i < kPtSenseSize; ++i) {
        // Without the cast a byte would be streamed as a character. This stream is still in
        // decimal, so a sense byte of 0x70 is logged as "112:".
        senseLine << static_cast<unsigned int>(le::get8(record.bytes(), kPtSenseOffset + i)) << ":";
    }
    CLogger::GetInstance()->log(__FILE__, __LINE__, senseLine);
    return static_cast<int>(scsiStatus);
}

// Hands the sense bytes to the caller instead of logging them; sense must have room for
// kPtSenseSize bytes. Any storelib failure is reduced to 3 here, where the other overload returns
// the status itself. If no record could be made, sense and buffer are left untouched.
int ZEBStoreLibTalker::SCSIPassThrough(unsigned int ctrlId, unsigned short deviceId, void* cdb,
                                       unsigned char cdbLength, void* buffer, int length,
                                       unsigned char* sense, unsigned char direction)
{
    std::ostringstream oss;
    oss << "ZEBStoreLibTalker::SCSIPassThrough: ctrlid: " << ctrlId << " deviceID: " << deviceId;
    CLogger::GetInstance()->log(__FILE__, __LINE__, oss);
    CPassThroughRecord record(length);
    if (!record.valid()) {
        return kNoRecordResult;
    }
    unsigned int status =
        sendRecord(*this, record, ctrlId, deviceId, cdb, cdbLength, buffer, direction);
    // Copied before the status is tested, so the caller gets the sense area after a failed call as
    // well.
    std::memcpy(sense, record.bytes() + kPtSenseOffset, kPtSenseSize);
    if (status != 0) {
        return kNoRecordResult;
    }
    return le::get8(record.bytes(), kPtScsiStatusOffset);
}

// Sends length bytes from data as a diagnostic page. Neither reference is reassigned, but the
// buffer is written to, since sendRecord copies the data area back even for outgoing data.
int ZEBStoreLibTalker::SendDiagnosticCommand(unsigned int ctrlId, unsigned short deviceId,
                                             unsigned char*& data, unsigned short& length)
{
    logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SendDiagnosticCommand: Starting SendDiagnostic");
    // SCSI puts the high byte of the parameter list length first: a length of 0x0120 becomes 0x01,
    // 0x20.
    unsigned char cdb[6] = {kOpSendDiagnostic, kSendDiagPageFormat, 0,
                            static_cast<unsigned char>(length >> 8),
                            static_cast<unsigned char>(length & 0xFF), 0};
    int result = SCSIPassThrough(ctrlId, deviceId, cdb, sizeof(cdb), data, length, kDirectionToDevice);
    std::ostringstream oss;
    oss << "ZEBStoreLibTalker::SendDiagnosticCommand: SCSIPassThrough retval = " << result;
    CLogger::GetInstance()->log(__FILE__, __LINE__, oss);
    if (result == 0) {
        logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SendDiagnosticCommand: Good return code from ScsiCommand");
    } else {
        logText(__FILE__, __LINE__, "ZEBStoreLibTalker::SendDiagnosticCommand: BAD return code from ScsiCommand");
    }
    return result;
}

// On success data points to a new block; on failure it is null and length is 0. The pointer passed
// in is overwritten without being freed, and the incoming length is not read.
int ZEBStoreLibTalker::ReceiveDiagnosticResult(unsigned int ctrlId, unsigned short deviceId,
                                               unsigned char pageCode, unsigned char*& data,
                                               unsigned short& length)
{
    logText(__FILE__, __LINE__, "ZEBStoreLibTalker::ReceiveDiagnosticResult: Starting ReceiveDiagnostic");
    // The allocation length of 256 is split high byte first, giving 1 and 0.
    unsigned char cdb[6] = {kOpReceiveDiagnostic, kReceiveDiagPageCodeValid, pageCode,
                            static_cast<unsigned char>(kReceiveDiagAllocation >> 8),
                            static_cast<unsigned char>(kReceiveDiagAllocation & 0xFF), 0};
    std::ostringstream oss;
    oss << "ZEBStoreLibTalker::ReceiveDiagnosticResult: RECEIVE_DIAGNOSTIC new size="
        << kReceiveDiagAllocation;
    CLogger::GetInstance()->log(__FILE__, __LINE__, oss);

    // The caller releases the answer with free.
    unsigned char* answer = static_cast<unsigned char*>(std::calloc(kReceiveDiagAllocation, 1));
    // Starting from the failure value sends a failed calloc down the same path as a failed
    // command, where free accepts the null pointer.
    int result = kNoRecordResult;
    if (answer != nullptr) {
        result = SCSIPassThrough(ctrlId, deviceId, cdb, sizeof(cdb), answer, kReceiveDiagAllocation,
                                 kDirectionFromDevice);
    }
    std::ostringstream resultLine;
    resultLine << "ZEBStoreLibTalker::ReceiveDiagnosticResult: SCSIPassThrough return val = " << result;
    CLogger::GetInstance()->log(__FILE__, __LINE__, resultLine);
    if (result == 0) {
        logText(__FILE__, __LINE__, "ZEBStoreLibTalker::ReceiveDiagnosticResult: Good return code from ScsiCommand");
        // This is the size asked for, not the number of bytes the device sent; a caller has to
        // take the real length from the page itself.
        length = kReceiveDiagAllocation;
        data = answer;
    } else {
        logText(__FILE__, __LINE__, "ZEBStoreLibTalker::ReceiveDiagnosticResult: BAD return code from ScsiCommand");
        std::free(answer);
        length = 0;
        data = nullptr;
    }
    return result;
}
