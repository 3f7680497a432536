// DeviceActionExecutor, IDeviceInventory and DeviceInventoryExecutor: the
// inventory stage over the contexts of config.xml, and its result document.
#include "DeviceInventoryExecutor.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "IDeviceXMLWriter.h"
#include "InventoryXMLWriter.h"
#include "Logger.h"
#include "PlatformLayer.h"

// The base of both executors; the map is filled through SetContextList.
DeviceActionExecutor::~DeviceActionExecutor() noexcept(false)
{
    m_mapContextList.clear();
}

DeviceInventoryExecutor::DeviceInventoryExecutor(std::string strOutputFileName)
    : m_hModule(nullptr),
      m_strOutputFileName(strOutputFileName)
{
}

// Unloads only the module loaded last, and writes no log entry.
DeviceInventoryExecutor::~DeviceInventoryExecutor() noexcept(false)
{
    if (m_hModule != nullptr) {
        CPlatformLayer::FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
}

// The controller hands over a copy of its map.
void DeviceInventoryExecutor::SetContextList(ContextMap mapContextList)
{
    m_mapContextList = mapContextList;
}

// Every context's module appends to the same list. The stage stops after
// the first context that leaves no record with a non-zero status (-1
// included), so an empty list stops it too. A record appended with a
// non-zero status keeps every later context running, since no module
// touches the records that are already in the list.
bool DeviceInventoryExecutor::ExecuteAction(std::vector<CDeviceInfo*>& vDeviceInfo)
{
    for (ContextMap::iterator it = m_mapContextList.begin(); it != m_mapContextList.end(); ++it) {
        m_bEntryRan |= ExecuteModule(vDeviceInfo, it->second.m_strInvModule, it->second.m_strInvInterface) != 0;
        if (!ExecutionPassed(vDeviceInfo)) {
            break;
        }
    }
    return true;
}

// True when some record reports a non-zero inventory status, that is when
// the next context must run.
bool DeviceInventoryExecutor::ExecutionPassed(std::vector<CDeviceInfo*> vDeviceInfo)
{
    for (std::vector<CDeviceInfo*>::const_iterator it = vDeviceInfo.begin();
         it != vDeviceInfo.end(); ++it) {
        if ((*it)->getStatus() != 0) {
            return true;
        }
    }
    return false;
}

// Caller side of the inventory entry: a bare module name goes through the
// loader's search, a name with a folder is tested for existence first. The
// entry may append records made with new; from its return on they belong to
// the controller. It may find records of earlier contexts in the list.
//
// The handle of an earlier context is overwritten, not unloaded: modules of
// earlier contexts stay loaded until the process ends.
int DeviceInventoryExecutor::ExecuteModule(std::vector<CDeviceInfo*>& vDeviceInfo,
                                           std::string strModuleName, std::string strEntryName)
{
    m_hModule = CPlatformLayer::Load_Library(strModuleName);
    if (m_hModule == nullptr) {
        std::ostringstream ossLog;
        ossLog << "Failed to load library " << strModuleName;
        CLogger::GetInstance()->log(__FILE__, __LINE__, ossLog);
        return 0;
    }

    // Looked up by its plain, undecorated name.
    InventoryEntryPoint pfnInventory = reinterpret_cast<InventoryEntryPoint>(
        CPlatformLayer::GetProcAddress(m_hModule, strEntryName));
    if (pfnInventory == nullptr) {
        // Nothing is called; the module stays loaded until the destructor.
        CLogger::GetInstance()->log(__FILE__, __LINE__, "Failed to locate InventoryInterface() function");
        return 0;
    }

    // The two empty lists are this call's own and go when the entry returns.
    pfnInventory(vDeviceInfo, std::vector<std::string>(), std::vector<SPCIInfo>());
    return 1;
}

// Nothing asks the executor for its inventory: the records are the
// controller's, which owns and frees them.
std::vector<CDeviceInfo*> DeviceInventoryExecutor::GetInventory()
{
    return std::vector<CDeviceInfo*>();
}

// The inventory document, written after a run without -u. It goes to the
// -o file, or to standard output when no file is named or the file cannot
// be opened (the writer decides that). A writer that
// throws ends the process at once with status 1: nothing of the controller
// is destroyed, no module is unloaded.
bool DeviceInventoryExecutor::OutputResult(std::vector<CDeviceInfo*> vDeviceInfo)
{
    std::unique_ptr<IDeviceXMLWriter> pDeviceXmlWriter(new (std::nothrow) CInventoryXMLWriter());
    if (!pDeviceXmlWriter) {
        CLogger::GetInstance()->log(__FILE__, __LINE__,
            "ERROR: Creating an instance of CInventoryXMLWriter using auto_ptr failed!");
        return false;
    }
    CLogger::GetInstance()->log(__FILE__, __LINE__, "Creating XML file for inventory information");
    bool bWritten = false;  // the writer logged why when it is false
    try {
        bWritten = pDeviceXmlWriter->GetXML(vDeviceInfo, m_strOutputFileName);
    } catch (std::exception& e) {
        std::ostringstream ossLog;
        // The writer met something it could not handle itself.
        CLogger::GetInstance()->log(__FILE__, __LINE__, "ERROR: pDeviceXmlWriter->GetXML() created an exception and it is caught !");
        if (e.what() != nullptr) {
            ossLog << "Exception Is: " << e.what();
            CLogger::GetInstance()->log(__FILE__, __LINE__, ossLog);
        }
        std::exit(1);
    } catch (...) {
        // Not of the standard exception family: there is no text to log, so
        // the entry says only that it happened.
        CLogger::GetInstance()->log(__FILE__, __LINE__, "ERROR: pDeviceXmlWriter->GetXML() created an unkown exception");
        std::exit(1);
    }

    // The writer goes when this returns, after the warning.
    if (vDeviceInfo.empty()) {
        CLogger::GetInstance()->log(__FILE__, __LINE__,
            "WARNING: vDeviceInfo is empty, No Velmar Controller devices found. Possibility for an ERROR.");
    }
    return bWritten;
}
