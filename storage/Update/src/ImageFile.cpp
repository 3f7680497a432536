// ImageFile: the image bytes with the file's name and the path it came from.
#include "ImageFile.h"

#include "ImageBuffer.h"

ImageFile::ImageFile(long size, unsigned char* buffer, const std::string& name, const std::string& fullPath)
    : m_size(size), m_buffer(buffer), m_name(name), m_fullPath(fullPath)
{
}

ImageFile::~ImageFile()
{
    if (m_buffer != nullptr) {
        ImageBuffer::release(m_buffer);
    }
}
