// EnumStoreLibDevices: lists the controllers of the storelib libraries that
// the package's "enumerator" folder names, each library asked once and one
// controller object per controller id.
#ifndef ENUMSTORLIBDEVICES_ENUMSTORELIBDEVICES_H
#define ENUMSTORLIBDEVICES_ENUMSTORELIBDEVICES_H

#include <vector>

class ZEBControllerDevice;
class ZEBStoreLibTalker;

class EnumStoreLibDevices {
public:
    EnumStoreLibDevices();
    // Releases the gateway only; whoever took the controller list owns it.
    virtual ~EnumStoreLibDevices();

    std::vector<ZEBControllerDevice*>* PopulateCtrlDevices();

private:
    ZEBStoreLibTalker* m_pStoreLibTalker;
    std::vector<ZEBControllerDevice*>* m_pCtrlDevices;
};

#endif
