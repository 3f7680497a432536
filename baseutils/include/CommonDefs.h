// Constants shared by the engine, the catalogue reader and the plug-ins.
// QUERYCOMPID + component id + XPATH_SUFFIX selects the Device elements of
// one component in an inventory result document.
#ifndef BASEUTILS_COMMONDEFS_H
#define BASEUTILS_COMMONDEFS_H

#include <string>

const std::string QUERYCOMPID = "/NXBInventory/Device[@componentID = \"";
const std::string XPATH_SUFFIX = "\"]";

#endif
