// CInventoryXMLWriter: one Device element per inventoried record, a status
// element per failed one, assembled in memory and written in one insertion.
#include "InventoryXMLWriter.h"

#include "Logger.h"
#include "ResultXMLWriter.h"

// Builds an inventory document as one string in m_ossXML and then inserts it into a destination
// picked from m_ofsXMLFile. GetXML drives the work: it opens the file if a name is given, appends
// the declaration, root tag, device elements and closing tag, then calls print and a final flush.
// The add helpers share the one stream, so the order of their calls is the order of the document.
// GetXML does not close the file itself; the destructor does so if it is still open.
CInventoryXMLWriter::CInventoryXMLWriter()
{
    CLogger::GetInstance()->log(
        __FILE__, __LINE__, std::string("CInventoryXMLWriter::CInventoryXMLWriter() In Constructor Method"));
}

CInventoryXMLWriter::~CInventoryXMLWriter()
{
    CLogger::GetInstance()->log(
        __FILE__, __LINE__, std::string("CInventoryXMLWriter::~CInventoryXMLWriter() In Destructor Method"));
    // close() on a stream without an open file fails and sets failbit, so a writer used without a
    // file name skips it.
    if (m_ofsXMLFile.is_open()) {
        m_ofsXMLFile.close();
    }
}

// Returns false if the file cannot be opened or the final flush fails. Each pointer in the list
// must be non-null, since it is dereferenced untested. An empty list still gives a complete
// document: the declaration and a root element with nothing inside.
bool CInventoryXMLWriter::GetXML(const std::vector<CDeviceInfo*>& vDeviceInfo, std::string strOutputFileName)
{
    CLogger* pLogger = CLogger::GetInstance();
    pLogger->log(__FILE__, __LINE__, std::string("CInventoryXMLWriter::GetXML() Entering"));

    if (!strOutputFileName.empty()) {
        std::string strError;
        if (!OpenXMLFile(m_ofsXMLFile, strOutputFileName, strError)) {
            pLogger->log(__FILE__, __LINE__,
                         std::string("CInventoryXMLWriter::GetXML() exception caught during file opening ") +
                             strError);
            // Leaving before the first append means a failed opening adds nothing to m_ossXML.
            return false;
        }
        pLogger->log(__FILE__, __LINE__, std::string("CInventoryXMLWriter::GetXML() udpate xml file opened"));
    }

    addXMLHeader();
    addInventoryHeader();

    for (std::vector<CDeviceInfo*>::const_iterator it = vDeviceInfo.begin(); it != vDeviceInfo.end(); ++it) {
        const CDeviceInfo& device = **it;
        // This text goes into the Device tag unescaped, so it must already be well-formed
        // attribute text.
        const std::string strEnum = GetXMLEnumText(device);
        const CDeviceInfo::eDeviceType eType = device.getDeviceType();

        // Status is tested before type, so a record with a non-zero status gets a status element
        // whatever kind of device it is.
        if (device.getStatus() != 0) {
            pLogger->log(__FILE__, __LINE__,
                         std::string("CInventoryXMLWriter::GetXML() Update failed for one Device"));
            m_ossXML << GetXMLStatusElement(false, device);
        } else if (eType == CDeviceInfo::eNonPCIDevice) {
            pLogger->log(__FILE__, __LINE__,
                         std::string("CInventoryXMLWriter::GetXML() Found one Non PCI Device"));
            // The values sit between double quotes, so each record field is escaped; a raw quote
            // in a display name would end its attribute early.
            m_ossXML << "<Device  componentID=\"" << EscapeXMLAttribute(device.getComponentID())
                     << "\" display=\"" << EscapeXMLAttribute(device.getDisplay()) << "\" " << strEnum
                     << "><Application componentType=\"" << EscapeXMLAttribute(device.getComponentType())
                     << "\" version=\"" << EscapeXMLAttribute(device.getVersion())
                     << "\" display=\"" << EscapeXMLAttribute(device.getDeviceName()) << "\"/></Device>";
        } else if (eType == CDeviceInfo::ePCIDevice) {
            // A PCI device is identified by its four IDs in place of a componentID. A record with
            // status 0 and neither of the two types adds nothing to the document.
            const SPCIInfo pciInfo = device.getPCIInfo();
            pLogger->log(__FILE__, __LINE__,
                         std::string("CInventoryXMLWriter::GetXML() Found one PCI Device"));
            // The doubled blanks of this form are part of the document.
            m_ossXML << "<Device  vendorID=\"" << EscapeXMLAttribute(pciInfo.strVendorID)
                     << "\" deviceID=\"" << EscapeXMLAttribute(pciInfo.strDeviceID)
                     << "\" subVendorID=\"" << EscapeXMLAttribute(pciInfo.strSubVendorID)
                     << "\" subDeviceID=\"" << EscapeXMLAttribute(pciInfo.strSubDeviceID)
                     << "\"  display=\"" << EscapeXMLAttribute(device.getDisplay()) << "\" " << strEnum
                     << "><Application componentType=\"" << EscapeXMLAttribute(device.getComponentType())
                     << "\"  version=\"" << EscapeXMLAttribute(device.getVersion())
                     << "\"  display=\"" << EscapeXMLAttribute(device.getDeviceName()) << "\"/></Device>";
        }
    }

    addInventoryFooter();
    // The closing tag has to be in the buffer by now, because print() sends the text as a whole
    // and then empties it.
    print();

    // print() returns nothing and reports an insertion error only to the log, so from here the
    // result of GetXML comes from the flush.
    if (!FlushXMLDocument(GetXMLDestination(m_ofsXMLFile))) {
        pLogger->log(__FILE__, __LINE__,
                     std::string("CInventoryXMLWriter::GetXML() writing the xml document failed"));
        return false;
    }

    pLogger->log(__FILE__, __LINE__, std::string("CInventoryXMLWriter::GetXML() Exiting"));
    return true;
}

void CInventoryXMLWriter::print()
{
    CLogger* pLogger = CLogger::GetInstance();
    pLogger->log(__FILE__, __LINE__, std::string("CInventoryXMLWriter::print() Entering"));
    std::string strError;
    if (!InsertXMLDocument(GetXMLDestination(m_ofsXMLFile), m_ossXML.str(), strError)) {
        pLogger->log(__FILE__, __LINE__,
                     std::string("CInventoryXMLWriter::print() exception caught during file writing ") +
                         strError);
        return;
    }
    if (m_ofsXMLFile.is_open()) {
        pLogger->log(__FILE__, __LINE__,
                     std::string("CInventoryXMLWriter::print() copying the contents to Inventory XML file"));
    }
    // Without this reset, a second GetXML on the same object would append its document after the
    // first.
    m_ossXML.str("");
    pLogger->log(__FILE__, __LINE__, std::string("CInventoryXMLWriter::print() Exiting"));
}

void CInventoryXMLWriter::addXMLHeader()
{
    CLogger::GetInstance()->log(__FILE__, __LINE__,
                                std::string("CInventoryXMLWriter::addXMLHeader() In addXMLHeader Method"));
    // XML allows nothing before the declaration, not even a blank, so this has to be the first
    // append.
    m_ossXML << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

void CInventoryXMLWriter::addInventoryHeader()
{
    CLogger::GetInstance()->log(
        __FILE__, __LINE__,
        std::string("CInventoryXMLWriter::addInventoryHeader() In addInventoryHeader Method"));
    // The root element opened here stays open until addInventoryFooter(), so device elements
    // belong between the two calls.
    m_ossXML << "<NXBInventory lang=\"en\">";
}

void CInventoryXMLWriter::addInventoryFooter()
{
    CLogger::GetInstance()->log(
        __FILE__, __LINE__,
        std::string("CInventoryXMLWriter::addInventoryFooter() In addInventoryFooter Method"));
    m_ossXML << "</NXBInventory>";
}
