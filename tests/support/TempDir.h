// A temporary folder for one test, removed with its content afterwards,
// and a scoped change of the working directory into it.
#ifndef TESTS_SUPPORT_TEMPDIR_H
#define TESTS_SUPPORT_TEMPDIR_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/ctrltest.XXXXXX";
        char* made = mkdtemp(templ);
        m_path = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    void write(const std::string& name, const std::string& text) const
    {
        // Lets a name carry subfolders, such as "root/etc/x", because a stream creates no folders.
        std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
        std::ofstream(file(name), std::ios::binary | std::ios::trunc) << text;
    }
    std::string read(const std::string& name) const { return readFile(file(name)); }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream oss;
        // A file that cannot be opened gives an empty string, the same as an empty file.
        oss << in.rdbuf();
        return oss.str();
    }

private:
    std::string m_path;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& to)
    {
        char buf[4096];
        m_old = getcwd(buf, sizeof(buf)) != nullptr ? buf : "/";
        if (chdir(to.c_str()) != 0) {
            // Going on would let relative paths reach the wrong folder.
            std::abort();
        }
    }
    ~ScopedCwd()
    {
        if (chdir(m_old.c_str()) != 0) {
            std::abort();
        }
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::string m_old;
};

#endif
