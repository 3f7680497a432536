// CDeviceUpdateExecutor: the update stage of a run with -u over the
// contexts of config.xml, and the update result document.
#include "DeviceUpdateExecutor.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "IDeviceXMLWriter.h"
#include "Logger.h"
#include "PlatformLayer.h"
#include "UpdateXMLWriter.h"

CDeviceUpdateExecutor::CDeviceUpdateExecutor(std::string strOutputFileName)
    : m_strOutputFileName(strOutputFileName),
      m_hModule(nullptr)
{
}

// The controller hands over a copy of its map; it goes into this class's
// own map, the base class's stays empty.
void CDeviceUpdateExecutor::SetContextList(ContextMap mapContextList)
{
    m_mapContextList = mapContextList;
}

// True when some record reports a non-zero update status, that is when the
// next context must run.
bool CDeviceUpdateExecutor::ExecutionPassed(std::vector<CDeviceInfo*> vDeviceInfo)
{
    for (std::vector<CDeviceInfo*>::const_iterator it = vDeviceInfo.begin();
         it != vDeviceInfo.end(); ++it) {
        if ((*it)->getUpdateStatus() != 0) {
            return true;
        }
    }
    return false;
}

// Unloads only the module loaded last; logs even when it loaded none.
CDeviceUpdateExecutor::~CDeviceUpdateExecutor() noexcept(false)
{
    CLogger::GetInstance()->log(__FILE__, __LINE__, "Entering CDeviceUpdateExecutor::~CDeviceUpdateExecutor()");
    if (m_hModule != nullptr) {
        CPlatformLayer::FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
}

// Every context's module works on the whole list; no status is reset between
// contexts. The controller ignores the result: the run's comes from the records.
bool CDeviceUpdateExecutor::ExecuteAction(std::vector<CDeviceInfo*>& vDeviceInfo)
{
    CLogger::GetInstance()->log(__FILE__, __LINE__, "Done. Received inventory information in a vector");
    if (m_mapContextList.empty()) {
        // No update module at all: the records keep the update status they
        // were made with, so the run's result is 0.
        return true;
    }
    bool bModuleRan = false;
    for (ContextMap::iterator it = m_mapContextList.begin(); it != m_mapContextList.end(); ++it) {
        if (ExecuteModule(vDeviceInfo, it->second.m_strUpdateModule, it->second.m_strUpdateInterface) != 0) {
            bModuleRan = true;
        } else if (!bModuleRan) {
            // Nothing updated yet: not a success. Later, records keep what the last module left.
            MarkNotUpdated(vDeviceInfo);
        }
        // Stop after the first context that leaves no record with a non-zero
        // update status; an empty list stops after the first context.
        if (!ExecutionPassed(vDeviceInfo)) {
            return false;
        }
    }
    return true;  // the last context still left a failed record
}

// 1 when the entry ran. An earlier context's handle is overwritten: that module stays loaded.
int CDeviceUpdateExecutor::ExecuteModule(std::vector<CDeviceInfo*>& vDeviceInfo,
                                         std::string strModuleName, std::string strEntryName)
{
    CLogger::GetInstance()->log(__FILE__, __LINE__, "Entering CStageUpdate::Update()");

    // A bare name goes through the loader's search; one with a folder is
    // tested for existence first.
    m_hModule = CPlatformLayer::Load_Library(strModuleName);
    if (m_hModule == nullptr) {
        std::ostringstream ossLog;
        ossLog << "Failed to load library " << strModuleName;
        CLogger::GetInstance()->log(__FILE__, __LINE__, ossLog);
        return 0;
    }

    // Looked up by its plain, undecorated name; on failure the module stays
    // loaded until the destructor.
    UpdateEntryPoint pfnUpdate = reinterpret_cast<UpdateEntryPoint>(
        CPlatformLayer::GetProcAddress(m_hModule, strEntryName));
    if (pfnUpdate == nullptr) {
        CLogger::GetInstance()->log(__FILE__, __LINE__, "Failed to locate UpdateInterface() function");
        return 0;
    }

    pfnUpdate(vDeviceInfo);
    return 1;
}

// The update document, written after a run with -u. It goes to the -o file,
// or to standard output when no file is named or the file cannot be opened
// (the writer decides that). A writer that throws ends the process at once
// with status 1: nothing of the controller is destroyed, no module unloaded.
bool CDeviceUpdateExecutor::OutputResult(std::vector<CDeviceInfo*> vDeviceInfo)
{
    std::unique_ptr<IDeviceXMLWriter> pDeviceXmlWriter(new (std::nothrow) CUpdateXMLWriter());
    if (!pDeviceXmlWriter) {
        CLogger::GetInstance()->log(__FILE__, __LINE__, "ERROR: Failed to create auto_ptr to CUpdateXMLWriter");
        return false;
    }
    // A document that was not written fails the run.
    CLogger::GetInstance()->log(__FILE__, __LINE__, "Creating XML file instance for update");
    bool bWritten = false;
    try {
        // The list and a copy of the output file name; empty means standard output.
        bWritten = pDeviceXmlWriter->GetXML(vDeviceInfo, m_strOutputFileName);
    } catch (std::exception& e) {
        std::ostringstream ossLog;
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

    if (!bWritten) {
        // The writer logged its own reason.
        CLogger::GetInstance()->log(__FILE__, __LINE__, "ERROR: Failed to create XML file for update.");
        return false;
    }
    // Written; an empty list is worth a warning for support staff.
    CLogger::GetInstance()->log(__FILE__, __LINE__, "INFO: Successfully created XML file for update.");

    // The writer goes when this returns, after the warning.
    if (vDeviceInfo.empty()) {
        CLogger::GetInstance()->log(__FILE__, __LINE__, "WARNING: m_vDevicesInfo is empty. There seems to be no Velmar Controllers");
    }
    return true;
}

// A context whose module could not run updated nothing: not a success.
void CDeviceUpdateExecutor::MarkNotUpdated(std::vector<CDeviceInfo*>& vDeviceInfo)
{
    for (CDeviceInfo* pDevice : vDeviceInfo) {
        pDevice->setUpdateStatus(1);
        pDevice->setErrorMsg("The operation Failed");
    }
}
