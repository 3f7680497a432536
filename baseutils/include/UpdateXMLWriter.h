// CUpdateXMLWriter: writes the update result document (root NXBExecution)
// of a run with update, as one line of XML.
#ifndef BASEUTILS_UPDATEXMLWRITER_H
#define BASEUTILS_UPDATEXMLWRITER_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceInfo.h"
#include "IDeviceXMLWriter.h"

class CUpdateXMLWriter : public IDeviceXMLWriter {
public:
    CUpdateXMLWriter();
    // Closing the output file writes out what it still buffers.
    ~CUpdateXMLWriter() override;

    // False when opening the named file raised an exception, or when the
    // document could not be written out completely.
    bool GetXML(const std::vector<CDeviceInfo*>& vDeviceInfo, std::string strOutputFileName) override;

    // Writes the buffered document to the open file, else to standard output.
    void print();
    void addXMLHeader();
    void addUpdateHeader();
    void addUpdateFooter();
    void addRebootRequiredStatus(bool bRebootRequired);

private:
    std::ostringstream m_ossXML;
    std::ofstream m_ofsXMLFile;
};

#endif
