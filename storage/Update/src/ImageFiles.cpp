// ImageFiles: folder listing, template match and loading of image files.
#include "ImageFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>

#include "ImageBuffer.h"
#include "Logger.h"
#include "PlatformLayer.h"
#include "stringutils.h"

namespace {

// Finds firmware images in one folder by file-name template and holds them in memory for the
// flash. The constructor lists the folder once; loadImageFile matches that list against a template
// and reads the hits through loadOneImage, which hands them to addImage; getImage then searches
// the loaded images with the same matching. A caller must therefore load before it gets, as
// ExecuteDeviceUpdate does. The store owns the images until it is destroyed. Its steps go to the
// shared debug log, which drops them while it is off.
const int kResultOk = 0;
// Also the answer of getTargetDeviceFromImageFiles when no template fits. The kinds in the table
// are negative, so 9 cannot be mistaken for one.
const int kResultFailed = 9;

// unique_ptr calls its deleter only for a non-null pointer, so a failed opendir never reaches
// closedir. The same holds for FileCloser and fopen.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};

// Image-set kinds by file-name template, tried in this order.
struct STargetTemplate {
    const char* filePattern;
    int kind;
};
const STargetTemplate kTargetTemplates[] = {
    {"srv1u_*.rom", -1},    {"srv2u_*.rom", -1},   {"srv4u_*.rom", -1},   {"srvblade_*.rom", -1},
    {"srvtower_*.rom", -1}, {"sysbrd_*.bin", -2},  {"sysbrd_*.img", -2},  {"bmc_*.bin", -2},
    {"encl12_*.fw", -3},    {"encl24_*.fw", -3},   {"encl60_*.fw", -3},   {"encl84_*.fw", -3},
    {"jbod_*.fw", -4},      {"jbod_*.bin", -4},    {"hba8i_*.rom", -5},   {"hba8e_*.rom", -5},
    {"hba16i_*.rom", -5},   {"hba16e_*.rom", -5},  {"hba24i_*.rom", -5},  {"raid8_*.rom", -6},
    {"raid16_*.rom", -6},   {"ctrl_*.img", -6},    {"exp24_*.fw", -7},    {"exp36_*.fw", -7},
    {"exp48_*.fw", -7},     {"exp_*.bin", -7},     {"bpl_*.fw", -8},      {"bpl_*.bin", -8},
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(sizeof(kTargetTemplates) / sizeof(kTargetTemplates[0]) == 28, "template table has 28 rows");

// The most bytes this process can hold: physical memory, within its limits.
// An image beyond it cannot be flashed and must not be allocated.
unsigned long long memoryLimit()
{
    // Starts at the largest value, and each bound that can be read may only lower it. For example,
    // 4194304 pages of 4096 bytes give 17179869184, and an address-space limit of 8589934592 then
    // brings it down to that.
    unsigned long long limit = ~0ULL;
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 when it cannot tell; cast to unsigned, that would give a meaningless
    // product.
    if (pages > 0 && pageSize > 0) {
        limit = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
    }
    const int resources[] = {RLIMIT_AS, RLIMIT_DATA};
    for (int resource : resources) {
        struct rlimit rl;
        // A limit that cannot be read or is set to infinity leaves the bound found so far.
        if (getrlimit(resource, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            static_cast<unsigned long long>(rl.rlim_cur) < limit) {
            limit = static_cast<unsigned long long>(rl.rlim_cur);
        }
    }
    return limit;
}

// The file that the run's own debug log writes to, under whatever name it is
// listed here (-d payload/x.rom): its text is no image.
bool isDebugLogFile(const struct stat& st)
{
    dev_t logDevice = 0;
    ino_t logInode = 0;
    return CLogger::GetInstance()->GetFileIdentity(logDevice, logInode) && st.st_dev == logDevice &&
           st.st_ino == logInode;
}

}  // namespace

// The result of loadFileVector is not kept: a folder that cannot be opened leaves the name list
// empty, and loadImageFile then reports failure. The image vector stays null until the first
// addImage.
ImageFiles::ImageFiles(const std::string& folder)
    : m_log(DebugLog::getInstance()),
      m_srcDir(folder),
      m_filenameVector(new std::vector<std::string>()),
      m_imageFileVector(nullptr)
{
    m_log->Log() << "ImageFiles::ImageFiles: begin" << std::endl;
    m_log->Log() << "ImageFiles::ImageFiles: calling loadFileVector" << std::endl;
    loadFileVector();
}

// Deletes the loaded images too, so pointers from getImage or getImageVector end here. Each image
// gives its buffer back to ImageBuffer, which may keep a large block for the next record's image.
ImageFiles::~ImageFiles()
{
    if (m_filenameVector != nullptr) {
        m_log->Log() << "ImageFiles::Deleting m_filenameVector" << std::endl;
        m_log->Log() << "ImageFiles::Clearing vector" << std::endl;
        m_filenameVector->clear();
        m_log->Log() << "ImageFiles::deleting vector" << std::endl;
        delete m_filenameVector;
        m_filenameVector = nullptr;
        m_log->Log() << "ImageFiles::Finished deleting m_filenameVector" << std::endl;
    }
    if (m_imageFileVector != nullptr) {
        m_log->Log() << "ImageFiles::Deleting m_imageFileVector" << std::endl;
        for (ImageFile* image : *m_imageFileVector) {
            delete image;
        }
        delete m_imageFileVector;
        m_imageFileVector = nullptr;
        m_log->Log() << "ImageFiles::Finished deleting m_imageFileVector" << std::endl;
    }
}

int ImageFiles::loadFileVector()
{
    m_log->Log() << "ImageFiles::loadFileVector: begin" << std::endl;
    m_log->Log() << "ImageFiles::loadFileVector: m_srcDir=" << m_srcDir << std::endl;
    m_log->Log("ImageFiles: Start loading file vector\n");

    // An empty folder name means the current directory; loadOneImage then opens the bare file
    // name, which resolves to the same place.
    std::string sourcePath = "./";
    if (!m_srcDir.empty()) {
        m_log->Log() << "The source dir is:" << m_srcDir << std::endl;
        m_log->Log() << "The source path is:" << m_srcDir << std::endl;
        // Always appended, also after a trailing '/': the listing does not care.
        sourcePath = m_srcDir + "/";
        m_log->Log() << "The source path is:" << sourcePath << std::endl;
    }

    std::unique_ptr<DIR, DirCloser> dir(opendir(sourcePath.c_str()));
    if (!dir) {
        m_log->Log() << "pDir was NULL" << std::endl;
        return kResultFailed;
    }
    while (struct dirent* entry = readdir(dir.get())) {
        m_log->Log() << "Adding file:" << entry->d_name << std::endl;
        // Names are taken as they come, including "." and ".." and subfolders. What is not a
        // regular file is turned away later, in loadOneImage.
        m_filenameVector->push_back(entry->d_name);
    }
    return kResultOk;
}

std::string ImageFiles::toLowerCase(const std::string& text)
{
    return CStringUtils::toLowerCase(text);
}

// Compares without regard to case and over the whole name. An empty name or template matches
// nothing, so when FetchPayloadFileName found no file name, no image is loaded and
// ExecuteDeviceUpdate ends with a failed status.
bool ImageFiles::DoesFilenameMatchTemplate(const std::string& name, const std::string& filePattern)
{
    m_log->Log("ImageFiles::DoesFilenameMatchTemplate: Begin\n");
    if (name.empty() || filePattern.empty()) {
        return false;
    }
    m_log->Log() << "DoesFilenameMatchTemplate:filename=" << name << " filepattern=" << filePattern << std::endl;
    std::string lowerName = toLowerCase(name);
    std::string lowerPattern = toLowerCase(filePattern);
    m_log->Log() << "DoesFilenameMatchTemplate:lowercase_filename=" << lowerName
                 << " lowercase_filepattern=" << lowerPattern << std::endl;

    size_t wildcard = lowerPattern.find('*');
    if (wildcard == std::string::npos) {
        if (lowerName == lowerPattern) {
            m_log->Log("DoesFilenameMatchTemplate: Filename matches without wildcards\n");
            return true;
        }
        m_log->Log("DoesFilenameMatchTemplate: Does not match\n");
        return false;
    }

    // Front and back part must not overlap in the name.
    if (lowerName.length() < lowerPattern.length() - 1) {
        // The template "ab*ba" needs at least 4 characters. The name "aba" has 3 and would
        // otherwise pass both comparisons by using its b twice. The check also keeps the
        // subtraction for the last part from going below zero.
        m_log->Log("Pattern longer than filename\n");
        m_log->Log("DoesFilenameMatchTemplate: return-false\n");
        return false;
    }

    // Only the first '*' is a wildcard; a later one is a literal character.
    m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: filepattern length = " << lowerPattern.length()
                 << std::endl;
    m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: wildcard index = " << wildcard << std::endl;
    // With "hba8i_*.rom" the wildcard index is 6, the front part "hba8i_" and the last part
    // ".rom". The name "hba8i_07.rom" has 12 characters, so its end is compared from position 12 -
    // 4 = 8 and matches.
    std::string frontPart = lowerPattern.substr(0, wildcard);
    std::string lastPart = lowerPattern.substr(wildcard + 1);
    if (!frontPart.empty()) {
        m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: have front" << std::endl;
    }
    if (!lastPart.empty()) {
        m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: have last part" << std::endl;
    }
    m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: FPart=" << frontPart << std::endl;
    m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: LPart=" << lastPart << std::endl;

    // An empty front part compares zero characters and so matches, which lets a template begin
    // with the wildcard.
    bool frontMatches = lowerName.compare(0, frontPart.length(), frontPart) == 0;
    if (!frontMatches) {
        m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: fPart does not match" << std::endl;
    }
    // Stays true for a template that ends in the wildcard, where no ending is required.
    bool lastMatches = true;
    if (!lastPart.empty()) {
        m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: lowercase_filename.length()" << lowerName.length()
                     << std::endl;
        m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: pLPart.length()" << lastPart.length() << std::endl;
        lastMatches = lowerName.compare(lowerName.length() - lastPart.length(), lastPart.length(), lastPart) == 0;
        if (!lastMatches) {
            m_log->Log() << "ImageFiles:DoesFilenameMatchTemplate: LPart does not match" << std::endl;
        }
    }
    return frontMatches && lastMatches;
}

// Loads each listed file that fits the template, not just one. ExecuteDeviceUpdate ignores the
// result and asks getImage whether an image is there.
int ImageFiles::loadImageFile(std::string filePattern)
{
    m_log->Log("loadImageFile: Begin\n");
    if (m_filenameVector == nullptr || m_filenameVector->empty()) {
        return kResultFailed;
    }
    int result = kResultFailed;
    for (const std::string& dirFileName : *m_filenameVector) {
        m_log->Log() << "loadImageFile: Match: name:" << filePattern << " dirfilename:" << dirFileName << std::endl;
        if (DoesFilenameMatchTemplate(dirFileName, filePattern)) {
            // A later match overwrites the result, so the value returned is that of the last
            // matching file.
            result = loadOneImage(dirFileName);
        }
    }
    m_log->Log("loadImageFile: End\n");
    return result;
}

int ImageFiles::loadOneImage(const std::string& dirFileName)
{
    std::string fileName;
    if (m_srcDir.empty()) {
        fileName = dirFileName;
    } else {
        fileName = m_srcDir;
        m_log->Log() << "filename=" << fileName << std::endl;
        if (fileName[fileName.length() - 1] != '/') {
            m_log->Log() << "adding file seperator charatcter" << std::endl;
            fileName += "/";
        }
        fileName += dirFileName;
    }
    m_log->Log() << "filename=" << fileName << std::endl;
    m_log->Log() << "loadImageFile: filename=" << fileName << std::endl;

    // Only a regular file is opened, and without blocking: a folder has no
    // bytes, and a device node or a pipe, also one put there after the
    // listing, can block or act on the device.
    bool notRegular = false;
    int fd = CPlatformLayer::OpenRegularFile(fileName, O_RDONLY, &notRegular);
    if (notRegular) {
        m_log->Log() << "not a regular file: " << fileName << std::endl;
        return kResultFailed;
    }
    std::unique_ptr<FILE, FileCloser> file(fd >= 0 ? fdopen(fd, "rb") : nullptr);
    if (!file) {
        if (fd >= 0) {
            close(fd);
        }
        m_log->Log() << "File non-existent or already open:  " << fileName << std::endl;
        return kResultFailed;
    }
    struct stat st;
    if (fstat(fileno(file.get()), &st) != 0 || isDebugLogFile(st)) {
        m_log->Log() << "the run's debug log, no image: " << fileName << std::endl;
        return kResultFailed;
    }

    long size = -1;
    if (fseek(file.get(), 0, SEEK_END) == 0) {
        size = ftell(file.get());
    }
    m_log->Log() << "FWSize=" << size << std::endl;
    if (size < 0 || fseek(file.get(), 0, SEEK_SET) != 0) {
        m_log->Log() << "error reading " << fileName << std::endl;
        return kResultFailed;
    }

    std::unique_ptr<unsigned char, ImageBuffer::Releaser> buffer;
    if (static_cast<unsigned long long>(size) <= memoryLimit()) {
        buffer.reset(ImageBuffer::allocate(static_cast<size_t>(size)));
    }
    if (!buffer) {
        m_log->Log() << "not enough memory for " << fileName << std::endl;
        return kResultFailed;
    }

    // A partly read image must never reach the flash.
    size_t got = fread(buffer.get(), 1, static_cast<size_t>(size), file.get());
    if (got != static_cast<size_t>(size) || ferror(file.get())) {
        m_log->Log() << "error reading " << fileName << std::endl;
        return kResultFailed;
    }
    file.reset();

    m_log->Log() << "dirFileName=" << dirFileName << std::endl;
    m_log->Log() << "filename=" << fileName << std::endl;
    ImageFile* image = new ImageFile(size, buffer.release(), dirFileName, fileName);
    m_log->Log() << "loadImageFile: imageFile.m_size=" << image->getSize() << std::endl;
    m_log->Log() << "loadImageFile: imageFile.m_name=" << image->getName() << std::endl;
    m_log->Log() << "loadImageFile: imageFile.m_fullPath=" << image->getFullPath() << std::endl;
    addImage(image);
    return kResultOk;
}

// Returns the first match in load order, or null when nothing fits or nothing was loaded. The
// pointer is borrowed: the caller must not delete it or use it after the store is gone.
ImageFile* ImageFiles::getImage(const std::string& filePattern)
{
    m_log->Log("getImage: Begin\n");
    m_log->Log() << "getImage: filepattern:" << filePattern << std::endl;
    if (m_imageFileVector == nullptr) {
        m_log->Log("getImage: m_imageFileVector = NULL\n");
        return nullptr;
    }
    for (ImageFile* image : *m_imageFileVector) {
        if (image == nullptr) {
            m_log->Log("getImage: imgFile is null\n");
            continue;
        }
        m_log->Log("getImage: filename:[");
        m_log->Log(image->getName());
        m_log->Log("]  size");
        m_log->Log() << image->getSize();
        if (DoesFilenameMatchTemplate(image->getName(), filePattern)) {
            m_log->Log("getImage: End - Found\n");
            return image;
        }
    }
    m_log->Log("getImage: End - Not found\n");
    return nullptr;
}

// Looks at the names listed at construction, not at the disk, so a file added later is not found
// and one deleted since still counts.
bool ImageFiles::DoesFileExist(const std::string& filePattern)
{
    m_log->Log("doesFileExist: Begin\n");
    m_log->Log() << "doesFileExist: filepattern:" << filePattern << std::endl;
    if (m_filenameVector == nullptr) {
        m_log->Log("doesFileExist:m_filenameVector = NULL");
        return false;
    }
    for (const std::string& name : *m_filenameVector) {
        if (name.empty()) {
            continue;
        }
        m_log->Log() << "doesFileExist: filename:" << name << std::endl;
        if (DoesFilenameMatchTemplate(name, filePattern)) {
            m_log->Log("DoesFileExist: End True\n");
            return true;
        }
    }
    m_log->Log("DoesFileExist: End False\n");
    return false;
}

int ImageFiles::countMatchingFiles(const std::string& filePattern)
{
    int count = 0;
    if (m_filenameVector == nullptr) {
        return count;
    }
    for (const std::string& name : *m_filenameVector) {
        if (name != "." && name != ".." && DoesFilenameMatchTemplate(name, filePattern)) {
            ++count;
        }
    }
    return count;
}

// The store owns the image from here on. The vector is created at the first call, and a null image
// is ignored so that the list holds none.
void ImageFiles::addImage(ImageFile* image)
{
    if (m_imageFileVector == nullptr) {
        m_log->Log("addImage: Creating m_imageFileVector\n");
        m_imageFileVector = new std::vector<ImageFile*>();
    }
    if (image != nullptr) {
        m_imageFileVector->push_back(image);
    }
}

// Counts loaded images, not the files listed in the folder; before the first load it is 0.
int ImageFiles::getCount()
{
    int count = m_imageFileVector != nullptr ? static_cast<int>(m_imageFileVector->size()) : 0;
    m_log->Log() << "ImageFiles::getCount count = " << count << std::endl;
    return count;
}

// Null until the first addImage. The vector and its images stay the store's property.
std::vector<ImageFile*>* ImageFiles::getImageVector()
{
    return m_imageFileVector;
}

// Returns the kind of the first table row that fits a listed name; no image needs to be loaded. A
// folder whose only image is encl24_0300.fw fails the first nine rows and gives -3 at the tenth.
int ImageFiles::getTargetDeviceFromImageFiles()
{
    m_log->Log() << "ImageFiles::getTargetDeviceFromImageFiles begin" << std::endl;
    for (const STargetTemplate& row : kTargetTemplates) {
        if (DoesFileExist(row.filePattern)) {
            return row.kind;
        }
    }
    m_log->Log() << "ImageFiles::getTargetDeviceFromImageFiles end" << std::endl;
    return kResultFailed;
}
