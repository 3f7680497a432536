// IDeviceXMLWriter: the result document writer that an executor holds; one
// GetXML call turns the run's device list into the document.
#ifndef BASEUTILS_IDEVICEXMLWRITER_H
#define BASEUTILS_IDEVICEXMLWRITER_H

#include <string>
#include <vector>

#include "DeviceInfo.h"

class IDeviceXMLWriter {
public:
    virtual ~IDeviceXMLWriter() {}
    // Writes the document to strOutputFileName, or to standard output when
    // the name is empty or the file cannot be opened.
    virtual bool GetXML(const std::vector<CDeviceInfo*>& vDeviceInfo, std::string strOutputFileName) = 0;
};

#endif
