// CUpdateXMLWriter: one Device element with its result per record, a bare
// status element per failed non-PCI one, then the reboot request.
#include "UpdateXMLWriter.h"

#include "Logger.h"
#include "ResultXMLWriter.h"

// Builds the XML report of an update run in the buffer m_ossXML and sends it to a file or another
// destination. GetXML drives the work: it opens the file if one is named, appends the header, the
// records, the reboot request and the footer in document order, then has print() hand the buffer
// over and flushes the destination. The add methods only append to the buffer, so their call order
// is the document's order. The file stream is a member that stays open after GetXML and is closed
// in the destructor.
CUpdateXMLWriter::CUpdateXMLWriter()
{
    CLogger::GetInstance()->log(__FILE__, __LINE__,
                                std::string("CUpdateXMLWriter::CUpdateXMLWriter() In Constructor Method"));
}

CUpdateXMLWriter::~CUpdateXMLWriter()
{
    CLogger::GetInstance()->log(__FILE__, __LINE__,
                                std::string("CUpdateXMLWriter::~CUpdateXMLWriter() In Destructor Method"));
    // The stream is open only if GetXML was given a file name and could open it.
    if (m_ofsXMLFile.is_open()) {
        m_ofsXMLFile.close();
    }
}

// Returns false if the file can't be opened or the final flush fails; a failed device doesn't
// change the result, it only shows up in the document. The vector's pointers are dereferenced
// unchecked, so none may be null, and the records are only read here, not freed.
bool CUpdateXMLWriter::GetXML(const std::vector<CDeviceInfo*>& vDeviceInfo, std::string strOutputFileName)
{
    CLogger* pLogger = CLogger::GetInstance();
    pLogger->log(__FILE__, __LINE__, std::string("CUpdateXMLWriter::GetXML() Entering"));

    // With an empty name no file is opened, and GetXMLDestination picks the output from the
    // unopened stream.
    if (!strOutputFileName.empty()) {
        std::string strError;
        if (!OpenXMLFile(m_ofsXMLFile, strOutputFileName, strError)) {
            pLogger->log(__FILE__, __LINE__,
                         std::string("CUpdateXMLWriter::GetXML() exception caught during file opening ") +
                             strError);
            // Leaves before anything is appended, so the buffer gains no partial document.
            return false;
        }
        pLogger->log(__FILE__, __LINE__, std::string("CUpdateXMLWriter::GetXML() udpate xml file opened"));
    }

    addXMLHeader();
    addUpdateHeader();
    bool bRebootRequired = false;

    for (std::vector<CDeviceInfo*>::const_iterator it = vDeviceInfo.begin(); it != vDeviceInfo.end(); ++it) {
        const CDeviceInfo& device = **it;
        // Inserted below between attributes without escaping, so it has to be finished attribute
        // text already.
        const std::string strEnum = GetXMLEnumText(device);
        const CDeviceInfo::eDeviceType eType = device.getDeviceType();
        // A failed flash after a good inventory is a failure too.
        const bool bSucceeded = device.getStatus() == 0 && device.getUpdateStatus() == 0;

        if (eType == CDeviceInfo::ePCIDevice) {
            const SPCIInfo pciInfo = device.getPCIInfo();
            if (bSucceeded) {
                pLogger->log(__FILE__, __LINE__,
                             std::string("CUpdateXMLWriter::GetXML() Found one PCI Device"));
                // Only successful updates count towards the reboot, and one is enough: once the
                // flag is true, later devices can't clear it.
                bRebootRequired = bRebootRequired || device.getRebootRequired();
            } else {
                pLogger->log(__FILE__, __LINE__,
                             std::string("CUpdateXMLWriter::GetXML() Update failed for one Device"));
            }
            // A PCI record gets its full Device element on failure too. With status 0 and update
            // status 5, bSucceeded is false, so the element keeps its IDs and just the nested
            // status reports the failure.
            m_ossXML << "<Device  vendorID=\"" << EscapeXMLAttribute(pciInfo.strVendorID)
                     << "\" deviceID=\"" << EscapeXMLAttribute(pciInfo.strDeviceID)
                     << "\" subVendorID=\"" << EscapeXMLAttribute(pciInfo.strSubVendorID)
                     << "\" subDeviceID=\"" << EscapeXMLAttribute(pciInfo.strSubDeviceID)
                     << "\" display=\"" << EscapeXMLAttribute(device.getDisplay()) << "\" " << strEnum
                     << "><Application componentType=\"" << EscapeXMLAttribute(device.getComponentType())
                     << "\" version=\"" << EscapeXMLAttribute(device.getVersion())
                     << "\" display=\"" << EscapeXMLAttribute(device.getDeviceName()) << "\" >"
                     << GetXMLStatusElement(bSucceeded, device) << "</Application></Device>";
        } else if (eType == CDeviceInfo::eNonPCIDevice && bSucceeded) {
            pLogger->log(__FILE__, __LINE__,
                         std::string("CUpdateXMLWriter::GetXML() Found one Non PCI Device"));
            bRebootRequired = bRebootRequired || device.getRebootRequired();
            m_ossXML << "<Device  componentID=\"" << EscapeXMLAttribute(device.getComponentID())
                     << "\" display=\"" << EscapeXMLAttribute(device.getDisplay()) << "\" " << strEnum
                     << "><Application componentType=\"" << EscapeXMLAttribute(device.getComponentType())
                     << "\" version=\"" << EscapeXMLAttribute(device.getVersion())
                     << "\" display=\"" << EscapeXMLAttribute(device.getDeviceName()) << "\" >"
                     << GetXMLStatusElement(true, device) << "</Application></Device>";
        } else if (eType == CDeviceInfo::eNonPCIDevice || device.getStatus() != 0) {
            // Records of no known type with a good inventory are not devices.
            pLogger->log(__FILE__, __LINE__,
                         std::string("CUpdateXMLWriter::GetXML() Update failed for one Device"));
            // No Device element surrounds this status, so the output doesn't name the component
            // that failed.
            m_ossXML << GetXMLStatusElement(false, device);
        }
    }

    // Has to follow the loop, as the flag is final only after the last record, and precede the
    // footer, so that the element lands inside the root.
    addRebootRequiredStatus(bRebootRequired);
    addUpdateFooter();
    print();

    // print() returns nothing and only logs its errors, so the result of GetXML rests on this
    // flush.
    if (!FlushXMLDocument(GetXMLDestination(m_ofsXMLFile))) {
        pLogger->log(__FILE__, __LINE__,
                     std::string("CUpdateXMLWriter::GetXML() writing the xml document failed"));
        return false;
    }

    pLogger->log(__FILE__, __LINE__, std::string("CUpdateXMLWriter::GetXML() Exiting"));
    return true;
}

void CUpdateXMLWriter::print()
{
    CLogger* pLogger = CLogger::GetInstance();
    pLogger->log(__FILE__, __LINE__, std::string("CUpdateXMLWriter::print() Entering"));
    std::string strError;
    if (!InsertXMLDocument(GetXMLDestination(m_ofsXMLFile), m_ossXML.str(), strError)) {
        pLogger->log(__FILE__, __LINE__,
                     std::string("CUpdateXMLWriter::print() exception caught during file is_open function ") +
                         strError);
        return;
    }
    if (m_ofsXMLFile.is_open()) {
        pLogger->log(__FILE__, __LINE__,
                     std::string("CUpdateXMLWriter::print() copying the contents to Update XML file"));
    }
    // Empties the buffer once it is handed over; otherwise another GetXML call on this object
    // would append a second document to the first.
    m_ossXML.str("");
    pLogger->log(__FILE__, __LINE__, std::string("CUpdateXMLWriter::print() Exiting"));
}

void CUpdateXMLWriter::addXMLHeader()
{
    CLogger::GetInstance()->log(__FILE__, __LINE__,
                                std::string("CUpdateXMLWriter::addXMLHeader() In addXMLHeader Method"));
    // An XML declaration is valid only at the very start of a document, so this must be the first
    // append.
    m_ossXML << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

void CUpdateXMLWriter::addUpdateHeader()
{
    CLogger::GetInstance()->log(__FILE__, __LINE__,
                                std::string("CUpdateXMLWriter::addUpdateHeader() In addUpdateHeader Method"));
    // Opens the root element that addUpdateFooter() closes; everything between the two calls
    // becomes its content.
    m_ossXML << "<NXBExecution lang=\"en\">";
}

void CUpdateXMLWriter::addUpdateFooter()
{
    CLogger::GetInstance()->log(__FILE__, __LINE__,
                                std::string("CUpdateXMLWriter::addUpdateFooter() In addUpdateFooter Method"));
    m_ossXML << "</NXBExecution>";
}

void CUpdateXMLWriter::addRebootRequiredStatus(bool bRebootRequired)
{
    CLogger* pLogger = CLogger::GetInstance();
    pLogger->log(
        __FILE__, __LINE__,
        std::string("CUpdateXMLWriter::addRebootRequiredStatus() In addRebootRequiredStatus Method"));
    // The element is written only when a reboot is needed; its absence means no, and there is no 0
    // value.
    if (bRebootRequired) {
        m_ossXML << "<RebootRequired>1</RebootRequired>";
        pLogger->log(__FILE__, __LINE__,
                     std::string("CUpdateXMLWriter::addRebootRequiredStatus() Device need reboot"));
    }
}
