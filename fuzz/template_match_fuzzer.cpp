// Fuzz target: the image store's file-name template match on arbitrary
// name/template pairs, and the store's lookup over a small payload folder.
//
// Input: the name, a zero byte, then the template (which may hold zero bytes).
// Without a zero byte the whole input is the template and the name is empty.
#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ImageFile.h"
#include "ImageFiles.h"

namespace {

const char* const kPayloadFolder = "payload";
// Each file holds its own name, so a loaded image shows which file it came from.
const char* const kPayloadFiles[] = {"HBA8P.rom", "fw123.rom", "FW.ROM", "x.bin.old", "axb*c", "abc", ".hidden"};
const char* const kPayloadSubFolder = "sub.rom";

std::string lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The first '*' stands for any run of characters; a later '*' is itself;
// letters A to Z match either case.
bool expectedMatch(const std::string& name, const std::string& filePattern)
{
    if (name.empty() || filePattern.empty()) {
        return false;
    }
    const std::string n = lowered(name);
    const std::string p = lowered(filePattern);
    const std::string::size_type star = p.find('*');
    if (star == std::string::npos) {
        return n == p;
    }
    const std::string front = p.substr(0, star);
    const std::string back = p.substr(star + 1);
    return n.size() >= front.size() + back.size() && n.compare(0, front.size(), front) == 0 &&
           n.compare(n.size() - back.size(), back.size(), back) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::EnterPrivateFolder(argc, argv);
    FUZZ_CHECK(mkdir(kPayloadFolder, 0755) == 0);
    FUZZ_CHECK(mkdir((std::string(kPayloadFolder) + "/" + kPayloadSubFolder).c_str(), 0755) == 0);
    for (const char* file : kPayloadFiles) {
        fuzz::WriteFile(std::string(kPayloadFolder) + "/" + file, file, std::strlen(file));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::CHostShield shield;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string::size_type zero = bytes.find('\0');
    const std::string name = zero == std::string::npos ? std::string() : bytes.substr(0, zero);
    const std::string filePattern = zero == std::string::npos ? bytes : bytes.substr(zero + 1);

    ImageFiles store(kPayloadFolder);
    FUZZ_CHECK(store.DoesFilenameMatchTemplate(name, filePattern) == expectedMatch(name, filePattern));

    // Only regular files load; the first loaded image that matches is handed out.
    bool anyFile = false;
    for (const char* file : kPayloadFiles) {
        anyFile = anyFile || expectedMatch(file, filePattern);
    }
    store.loadImageFile(filePattern);
    ImageFile* image = store.getImage(filePattern);
    FUZZ_CHECK((image != nullptr) == anyFile);
    if (image != nullptr) {
        const std::string& imageName = image->getName();
        FUZZ_CHECK(expectedMatch(imageName, filePattern));
        FUZZ_CHECK(image->getSize() == static_cast<long>(imageName.size()));
        FUZZ_CHECK(std::memcmp(image->getBuffer(), imageName.data(), imageName.size()) == 0);
    }
    return 0;
}
