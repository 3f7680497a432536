// The launcher of the programs that a test starts: empty for a native build;
// in a 32-bit build on a kernel that runs no 32-bit program, the emulator
// that CTest runs the tests under (qemu-user), given by the build.
#ifndef TESTS_SUPPORT_LAUNCHER_H
#define TESTS_SUPPORT_LAUNCHER_H

#include <sstream>
#include <string>
#include <vector>

#ifndef CTRL_TEST_LAUNCHER
#define CTRL_TEST_LAUNCHER ""
#endif

// The launcher's words, to stand before the program and its arguments.
inline std::vector<std::string> testLauncher()
{
    std::vector<std::string> words;
    std::istringstream in(CTRL_TEST_LAUNCHER);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

#endif
