// Helpers for reading the image store's log in tests.
#ifndef TESTS_IMAGESTORE_LOGTEXT_H
#define TESTS_IMAGESTORE_LOGTEXT_H

#include <dirent.h>

#include <regex>
#include <string>
#include <vector>

// The time stamp is the only part of an entry that a test cannot know.
inline std::string withoutStamps(const std::string& text)
{
    static const std::regex stamp(R"(<\d\d/\d\d/\d\d, \d\d:\d\d:\d\d [AP]M>)");
    return std::regex_replace(text, stamp, "<T>");
}

// The folder's entry names in the order the directory read returns them.
inline std::vector<std::string> listed(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
            names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

#endif
