// What every fuzz target shares: a private working folder for the product's
// files, quiet libxml2, a shell that runs nothing, and the check that stops a run.
#ifndef FUZZ_SUPPORT_FUZZSUPPORT_H
#define FUZZ_SUPPORT_FUZZSUPPORT_H

#include <cstddef>
#include <string>

namespace fuzz {

// Makes a private folder under $TMPDIR (or /tmp), enters it for the rest of
// the process and removes it at a normal exit. Rewrites the relative paths of
// the command line first, so libFuzzer still finds its corpora and writes its
// findings where it was started. Call once, from LLVMFuzzerInitialize.
void EnterPrivateFolder(int* argc, char*** argv);
// The private folder, without trailing '/'.
const std::string& PrivateFolder();

// A new file with the bytes in place of the old one. Never rewritten in
// place: closing a truncated file makes some file systems write it out at once.
void WriteFile(const std::string& name, const void* data, std::size_t size);
void WriteFile(const std::string& name, const std::string& text);
// Removes the file; a missing one is fine.
void RemoveFile(const std::string& name);
// The file's content; empty when it cannot be read.
std::string ReadFile(const std::string& name);

// Turns off libxml2's default error output; thousands of reports a second
// would slow the run down to the terminal's pace.
void QuietXml();

// While one exists, system() runs nothing and returns 0: the product's
// shell commands (storelib utilities, module loading) never reach the host.
// libFuzzer's own commands, outside any input, run as usual.
class CHostShield {
public:
    CHostShield();
    ~CHostShield();
    CHostShield(const CHostShield&) = delete;
    CHostShield& operator=(const CHostShield&) = delete;
};

// Prints what failed and stops the process with a trap, so libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what, const char* file, int line);

}  // namespace fuzz

#define FUZZ_CHECK(condition)                                  \
    do {                                                       \
        if (!(condition)) {                                    \
            fuzz::Fail(#condition, __FILE__, __LINE__);        \
        }                                                      \
    } while (0)

#endif
