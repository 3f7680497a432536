// A plug-in for the engine's tests. Both entries do what the file
// "testmodule.plan" in the working directory (the package folder) says for
// this module's tag, and note each call in "testmodule.journal".
//
// Plan lines: <tag> <inv|upd> <verb> [arguments]
//   add <status> <name>           append a PCI record with that status
//   set <index> <status> <text>   set a record's update status and message
//   log <text>                    write a line to the debug log
//   throw ie|std|other            throw from the entry
// and <tag> lib unload: log "<tag> unloaded" when the loader runs the
// module's destructors (dlclose of its last reference, or the process end).
// Journal lines: <tag> <inv|upd> <records on entry>
//
// The module links no base utilities: the record and the logger resolve
// against ctrlpkg's exported symbols when the engine loads it.
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "DeviceInfo.h"
#include "DeviceInventoryExecutor.h"
#include "DeviceUpdateExecutor.h"
#include "IEException.h"
#include "Logger.h"

#ifndef TEST_MODULE_TAG
#error "TEST_MODULE_TAG names the module in plans and journals"
#endif

namespace {

void journal(const std::string& strEntry, size_t nRecords)
{
    std::ofstream("testmodule.journal", std::ios::app)
        << TEST_MODULE_TAG << " " << strEntry << " " << nRecords << "\n";
}

void throwAs(const std::string& strKind)
{
    if (strKind == "ie") {
        throw IEException("module failed", "TestModule::entry", " (test detail)");
    }
    if (strKind == "std") {
        throw std::runtime_error("module failed");
    }
    throw 42;
}

void follow(const std::string& strEntry, std::vector<CDeviceInfo*>& vDevices)
{
    journal(strEntry, vDevices.size());
    std::ifstream in("testmodule.plan");
    for (std::string strLine; std::getline(in, strLine);) {
        std::istringstream iss(strLine);
        std::string strTag, strWhich, strVerb;
        iss >> strTag >> strWhich >> strVerb;
        if (strTag != TEST_MODULE_TAG || strWhich != strEntry) {
            continue;
        }
        std::string strRest;
        if (strVerb == "add") {
            int nStatus = 0;
            iss >> nStatus >> std::ws;
            std::getline(iss, strRest);
            CDeviceInfo* pDevice = new CDeviceInfo();
            pDevice->setDeviceType(CDeviceInfo::ePCIDevice);
            pDevice->setStatus(nStatus);
            pDevice->setDeviceName(strRest);
            pDevice->setVersion("1.0");
            vDevices.push_back(pDevice);
        } else if (strVerb == "set") {
            size_t nIndex = 0;
            int nStatus = 0;
            iss >> nIndex >> nStatus >> std::ws;
            std::getline(iss, strRest);
            if (nIndex < vDevices.size()) {
                vDevices[nIndex]->setUpdateStatus(nStatus);
                vDevices[nIndex]->setErrorMsg(strRest);
            }
        } else if (strVerb == "log") {
            iss >> std::ws;
            std::getline(iss, strRest);
            CLogger::GetInstance()->log(__FILE__, __LINE__, strRest);
        } else if (strVerb == "throw") {
            iss >> strRest;
            throwAs(strRest);
        }
    }
}

// Reads the plan when the module goes, so a test sees when that happens.
struct UnloadNote {
    ~UnloadNote()
    {
        std::ifstream in("testmodule.plan");
        for (std::string strLine; std::getline(in, strLine);) {
            if (strLine == TEST_MODULE_TAG " lib unload") {
                CLogger::GetInstance()->log(__FILE__, __LINE__, std::string(TEST_MODULE_TAG " unloaded"));
                return;
            }
        }
    }
} g_unloadNote;

}  // namespace

extern "C" void GetSelectiveInventory(std::vector<CDeviceInfo*>& vDevices,
                                      std::vector<std::string> vComponentIDs,
                                      std::vector<SPCIInfo> vPCIInfo)
{
    (void)vComponentIDs;
    (void)vPCIInfo;
    follow("inv", vDevices);
}

extern "C" void UpdateDevice(std::vector<CDeviceInfo*>& vDevices)
{
    follow("upd", vDevices);
}

static_assert(std::is_same<decltype(&GetSelectiveInventory), InventoryEntryPoint>::value,
              "the inventory entry has the engine's form");
static_assert(std::is_same<decltype(&UpdateDevice), UpdateEntryPoint>::value,
              "the update entry has the engine's form");
