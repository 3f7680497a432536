// CInventoryXMLWriter: writes the inventory result document (root
// NXBInventory) of a run without update, as one line of XML.
#ifndef BASEUTILS_INVENTORYXMLWRITER_H
#define BASEUTILS_INVENTORYXMLWRITER_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceInfo.h"
#include "IDeviceXMLWriter.h"

class CInventoryXMLWriter : public IDeviceXMLWriter {
public:
    CInventoryXMLWriter();
    // Closing the output file writes out what it still buffers.
    ~CInventoryXMLWriter() override;

    // False when opening the named file raised an exception, or when the
    // document could not be written out completely.
    bool GetXML(const std::vector<CDeviceInfo*>& vDeviceInfo, std::string strOutputFileName) override;

    // Writes the buffered document to the open file, else to standard output.
    void print();
    void addXMLHeader();
    void addInventoryHeader();
    void addInventoryFooter();

private:
    std::ostringstream m_ossXML;
    std::ofstream m_ofsXMLFile;
};

#endif
