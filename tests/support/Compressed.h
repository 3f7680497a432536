// A file compressed in place with the gzip or xz command (tools/setup.sh
// installs both), as a package may ship its catalogue files.
#ifndef TESTS_SUPPORT_COMPRESSED_H
#define TESTS_SUPPORT_COMPRESSED_H

#include <cstdlib>
#include <fstream>
#include <string>

struct Compression {
    const char* name;
    // The command that writes the compressed file to standard output; empty
    // for a plain file.
    const char* command;
    // The first bytes of such a file.
    std::string magic;
};

const Compression kPlain{"plain", "", ""};
const Compression kGzip{"gzip", "gzip -n -c", "\x1f\x8b"};
const Compression kXz{"xz", "xz -c", std::string("\xfd" "7zXZ\0", 6)};
const Compression kLzma{"lzma", "xz --format=lzma -c", std::string("\x5d\0\0", 3)};

// True when the file now holds its former bytes compressed so.
inline bool compressInPlace(const std::string& path, const Compression& how)
{
    if (how.command[0] == '\0') {
        return true;
    }
    const std::string command =
        std::string(how.command) + " '" + path + "' > '" + path + ".z' && mv '" + path + ".z' '" + path + "'";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    std::string head(how.magic.size(), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    return in && head == how.magic;
}

#endif
