// ZEBStoreLibTalker: the one door to the storelib libraries. Loads each of the
// five variants on first use, routes every command by the controller id's
// selector byte, and exits and unloads what it loaded on release.
#ifndef ZEBSTORELIBTALKER_ZEBSTORELIBTALKER_H
#define ZEBSTORELIBTALKER_ZEBSTORELIBTALKER_H

#include <map>
#include <string>

#include "StoreLibRecords.h"

// The entry of every storelib variant.
typedef unsigned int (*PFN_PROCESS_LIB_COMMAND)(_SL_LIB_CMD_PARAM_T* pCmd);

// The uname system name of an ESXi host.
extern const char* ESXiKernelString;

class ZEBStoreLibTalker {
public:
    ZEBStoreLibTalker();
    ~ZEBStoreLibTalker();

    // Library index of a storelib file name; 0xFFFFFFFF for any other name.
    unsigned int GetCtrlIndex(std::string fileName);

    // Where the router sends a command for a controller id: the library index
    // that the selector byte chooses and the id that library receives. Two ids
    // with one route are one controller to storelib.
    struct SRoute {
        unsigned int index;
        unsigned int ctrlId;
    };
    static SRoute RouteOf(unsigned int ctrlId);

    // The router: the library named by the selector byte of pCmd->ctrlId gets
    // the record. 0x8002 when that library or its entry cannot be loaded.
    unsigned int ProcessLibCommand(_SL_LIB_CMD_PARAM_T* pCmd);
    // Whether the last routed command was handed to its library: false when
    // its library did not load or the library-init before it failed, whose
    // status the router then returned in its place.
    bool CommandSent() const;

    // Builders: fill one record from plain arguments and route it.
    unsigned int ProcessLibCommand(unsigned char cmdType, unsigned char cmd, unsigned int ctrlId,
                                   void* deviceRef, void* data, unsigned int dataSize,
                                   unsigned char option);
    unsigned int doProcessLibCommand(unsigned int cmdType, unsigned int cmd, unsigned int ctrlId,
                                     unsigned short deviceId, void* data, unsigned int dataSize,
                                     unsigned char option);

    // SCSI pass-through to a device behind a controller, and the two
    // diagnostic commands built on it.
    int SCSIPassThrough(unsigned int ctrlId, unsigned short deviceId, void* cdb,
                        unsigned char cdbLength, void* buffer, int length, unsigned char direction);
    int SCSIPassThrough(unsigned int ctrlId, unsigned short deviceId, void* cdb,
                        unsigned char cdbLength, void* buffer, int length, unsigned char* sense,
                        unsigned char direction);
    int SendDiagnosticCommand(unsigned int ctrlId, unsigned short deviceId, unsigned char*& data,
                              unsigned short& length);
    int ReceiveDiagnosticResult(unsigned int ctrlId, unsigned short deviceId,
                                unsigned char pageCode, unsigned char*& data,
                                unsigned short& length);

    void setDowngrade(bool bDowngrade);
    bool getDowngrade();

private:
    ZEBStoreLibTalker(const ZEBStoreLibTalker&);
    ZEBStoreLibTalker& operator=(const ZEBStoreLibTalker&);

    bool getLinuxOSVer();
    void PopulateStoreLibIndexMap();
    bool installStorelibLibUtils();
    unsigned int InitializeLibrary(_SL_CTRL_LIST_T* pCtrlList);
    void ExitLibrary();

    bool isESXHost() const;
    // Opens the library of an index into its handle member; null on failure.
    void* loadLibrary(unsigned int index);
    // The entry and handle members of a library index.
    PFN_PROCESS_LIB_COMMAND& entryOf(unsigned int index);
    void*& handleOf(unsigned int index);

    PFN_PROCESS_LIB_COMMAND m_pfnCurrent;
    PFN_PROCESS_LIB_COMMAND m_pfnSL;
    PFN_PROCESS_LIB_COMMAND m_pfnSLIR;
    PFN_PROCESS_LIB_COMMAND m_pfnSLIR2;
    PFN_PROCESS_LIB_COMMAND m_pfnSLIR3;
    PFN_PROCESS_LIB_COMMAND m_pfnSLIT;
    std::map<std::string, unsigned int> m_storeLibIndexMap;
    void* m_handleSL;
    void* m_handleSLIR;
    void* m_handleSLIR2;
    void* m_handleSLIR3;
    void* m_handleSLIT;
    bool m_bDowngrade;
    bool m_NeedRemoveUtilsRpm;
    int m_nOSVersion;
    bool m_bCommandSent;
};

#endif
