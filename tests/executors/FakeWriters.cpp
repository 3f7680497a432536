// The writers' operations that the executors call, doing what the test set.
#include "FakeWriters.h"

#include <stdexcept>

#include "InventoryXMLWriter.h"
#include "UpdateXMLWriter.h"

// Defines the constructors, destructors and GetXML of both writers for the executor tests. Each
// GetXML ignores its arguments and ends in fakeGetXML, which follows the mode in the shared state.
FakeWriterState g_fakeWriter;

namespace {

bool fakeGetXML()
{
    // Counted before the mode is looked at, so a call that throws counts too.
    ++g_fakeWriter.nGetXMLCalls;
    switch (g_fakeWriter.eMode) {
    case WriterMode::Write:
        return true;
    case WriterMode::ReturnFalse:
        return false;
    case WriterMode::ThrowStd:
        throw std::runtime_error("writer failed");
    case WriterMode::ThrowOther:
        // An int is no std::exception, so a handler for that type does not take it.
        throw 7;
    }
    return false;
}

}  // namespace

CInventoryXMLWriter::CInventoryXMLWriter() {}
CInventoryXMLWriter::~CInventoryXMLWriter() {}
bool CInventoryXMLWriter::GetXML(const std::vector<CDeviceInfo*>&, std::string)
{
    return fakeGetXML();
}

CUpdateXMLWriter::CUpdateXMLWriter() {}
CUpdateXMLWriter::~CUpdateXMLWriter() {}
bool CUpdateXMLWriter::GetXML(const std::vector<CDeviceInfo*>&, std::string)
{
    return fakeGetXML();
}
