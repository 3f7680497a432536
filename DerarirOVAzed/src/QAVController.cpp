// CIEController: runs the inventory stage, the update stage with -u, sets
// the component type and has the last stage's executor write the document.
#include "QAVController.h"

#include <map>
#include <new>

#include "CommandLineParser.h"
#include "ContextEvaluator.h"
#include "DeviceInfoManager.h"
#include "DeviceInventoryExecutor.h"
#include "DeviceUpdateExecutor.h"
#include "Logger.h"
#include "SoftwareComponentInfo.h"

CIEController::CIEController()
    : m_pSpareDeviceInfo(nullptr),
      m_pActionExecutor(nullptr),
      m_pDeviceInfoManager(nullptr),
      m_pInventoryExecutor(nullptr),
      m_pUpdateExecutor(nullptr)
{
    initialize();
}

CIEController::~CIEController() noexcept(false)
{
    finalize();
}

int CIEController::initialize()
{
    try {
        m_pSpareDeviceInfo = new (std::nothrow) CDeviceInfo();
        m_pDeviceInfoManager = new (std::nothrow) CDeviceInfoManager();
    } catch (...) {
        // A member left null is skipped later; the run goes on without it.
    }
    m_pInventoryExecutor = nullptr;
    m_pUpdateExecutor = nullptr;
    return 0;
}

// Throwing new: a failed allocation leaves Execute and ends the run in main.
bool CIEController::InitDeviceAction(eActionType eAction, std::string strOutputFileName)
{
    switch (eAction) {
    case eInventory:
        m_pInventoryExecutor = new DeviceInventoryExecutor(strOutputFileName);
        m_pActionExecutor = m_pInventoryExecutor;
        break;
    case eUpdate:
        m_pUpdateExecutor = new CDeviceUpdateExecutor(strOutputFileName);
        m_pActionExecutor = m_pUpdateExecutor;
        break;
    }
    return m_pActionExecutor != nullptr;
}

int CIEController::finalize()
{
    CLogger::GetInstance()->log(__FILE__, __LINE__, "CIEController::finalize() - Begin");

    if (m_pSpareDeviceInfo != nullptr) {
        delete m_pSpareDeviceInfo;
        m_pSpareDeviceInfo = nullptr;
    }
    // Each executor unloads the module it loaded last, before any record goes.
    if (m_pInventoryExecutor != nullptr) {
        delete m_pInventoryExecutor;
        m_pInventoryExecutor = nullptr;
    }
    if (m_pUpdateExecutor != nullptr) {
        delete m_pUpdateExecutor;
        m_pUpdateExecutor = nullptr;
    }
    m_pActionExecutor = nullptr;
    CLogger::GetInstance()->log(__FILE__, __LINE__, "Composition Clean Up Complete");

    // Records made in a plug-in are plain data: the engine's destructor frees them.
    for (std::vector<CDeviceInfo*>::iterator it = m_vDevices.begin(); it != m_vDevices.end();
         ++it) {
        if (*it != nullptr) {
            delete *it;
            *it = nullptr;
        }
    }

    CLogger::GetInstance()->log(__FILE__, __LINE__, "CIEController::finalize() - End");
    return 1;
}

int CIEController::Execute(CCommandLineParser& objCLIParser)
{
    CLogger::GetInstance()->log(__FILE__, __LINE__, "CIEController::Execute() - Begin");
    int nResult = 0;
    std::string strOutputFileName;
    if (!objCLIParser.getOutputFileName().empty()) {
        strOutputFileName = objCLIParser.getOutputFileName();
    }

    ContextEvaluator objContextEvaluator;
    ContextMap mapContextList;
    if (objContextEvaluator.InitContextPrioritySet() &&
        objContextEvaluator.m_psoftwareComponentInfo != nullptr) {
        mapContextList = objContextEvaluator.m_psoftwareComponentInfo->m_mapContextList;
    }

    if (InitDeviceAction(eInventory, strOutputFileName)) {
        m_pActionExecutor->SetContextList(mapContextList);
        m_pActionExecutor->ExecuteAction(m_vDevices);
        nResult = objContextEvaluator.IsConfigurationRead() && !m_pInventoryExecutor->NoEntryRan() ? 0 : 1;  // nothing read or run

        if (objCLIParser.isUpdate()) {
            InitDeviceAction(eUpdate, strOutputFileName);
            m_pActionExecutor->SetContextList(mapContextList);
            m_pActionExecutor->ExecuteAction(m_vDevices);
            nResult = setExecutionStatus(m_vDevices) ? 1 : nResult;
        }

        if (m_pDeviceInfoManager != nullptr) {
            m_pDeviceInfoManager->SetBasicDeviceInfo(m_vDevices);
        }
        // The inventory document, or the update document after -u; a lost document fails the run.
        nResult = m_pActionExecutor->OutputResult(m_vDevices) ? nResult : 1;
    }

    // The evaluator and its configuration reader go when this returns.
    CLogger::GetInstance()->log(__FILE__, __LINE__, "CIEController::Execute() - End");
    return nResult;
}

bool CIEController::setExecutionStatus(std::vector<CDeviceInfo*> vDevices)
{
    CLogger::GetInstance()->log(__FILE__, __LINE__, "CIEController::setExecutionStatus() - Begin");
    bool bUpdateFailed = false;
    for (std::vector<CDeviceInfo*>::const_iterator it = vDevices.begin(); it != vDevices.end();
         ++it) {
        if ((*it)->getUpdateStatus() != 0) {
            bUpdateFailed = true;
            break;
        }
    }

    // A read-only walk: the records keep every status they hold; an empty
    // list counts as no failure.

    CLogger::GetInstance()->log(__FILE__, __LINE__, "CIEController::setExecutionStatus() - End");
    return bUpdateFailed;
}
