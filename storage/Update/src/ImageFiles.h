// ImageFiles: the image store over one folder. Lists the folder once, matches
// names against a template with one wildcard and holds the loaded images.
#ifndef UPDATE_IMAGEFILES_H
#define UPDATE_IMAGEFILES_H

#include <string>
#include <vector>

#include "DebugLog.h"
#include "ImageFile.h"

class ImageFiles {
public:
    explicit ImageFiles(const std::string& folder);
    virtual ~ImageFiles();

    // 0, or 9 when the folder cannot be opened.
    int loadFileVector();
    bool DoesFilenameMatchTemplate(const std::string& name, const std::string& filePattern);
    std::string toLowerCase(const std::string& text);
    // Loads every listed file that matches; the last match decides: 0 or 9.
    int loadImageFile(std::string filePattern);
    // The first loaded image whose name matches, or null; the store keeps it.
    ImageFile* getImage(const std::string& filePattern);
    bool DoesFileExist(const std::string& filePattern);
    // Listed names that match, "." and ".." aside.
    int countMatchingFiles(const std::string& filePattern);
    void addImage(ImageFile* image);
    int getCount();
    std::vector<ImageFile*>* getImageVector();
    // The kind code of the first known template that a listed name matches, or 9.
    int getTargetDeviceFromImageFiles();

private:
    ImageFiles(const ImageFiles&) = delete;
    ImageFiles& operator=(const ImageFiles&) = delete;

    // One match: 0 when its image was added, 9 otherwise.
    int loadOneImage(const std::string& dirFileName);

    DebugLog* m_log;
    std::string m_srcDir;
    std::vector<std::string>* m_filenameVector;
    std::vector<ImageFile*>* m_imageFileVector;
};

#endif
