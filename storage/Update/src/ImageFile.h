// ImageFile: one firmware image file held whole in memory.
// Owns its buffer from construction on; the store owns the ImageFile.
#ifndef UPDATE_IMAGEFILE_H
#define UPDATE_IMAGEFILE_H

#include <string>

class ImageFile {
public:
    // Takes over buffer, which must come from ImageBuffer::allocate (or be null).
    ImageFile(long size, unsigned char* buffer, const std::string& name, const std::string& fullPath);
    ~ImageFile();

    long getSize() const { return m_size; }
    unsigned char* getBuffer() const { return m_buffer; }
    const std::string& getName() const { return m_name; }
    const std::string& getFullPath() const { return m_fullPath; }

private:
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    long m_size;
    unsigned char* m_buffer;
    std::string m_name;
    std::string m_fullPath;
};

#endif
