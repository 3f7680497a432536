// Version lists: the first number that differs decides, from the left.
#include "VersionCompare.h"

#include <climits>

namespace {

const unsigned int c_VersionNumbers = 50;

bool hasVersionSeparator(const std::string& text)
{
    return text.find_first_of(".-") != std::string::npos;
}

}  // namespace

std::vector<unsigned int> versionNumbers(const std::string& text)
{
    std::vector<unsigned int> numbers(c_VersionNumbers, 0);
    std::string::size_type pos = 0;
    for (unsigned int n = 0; n < c_VersionNumbers && pos < text.size(); ++n) {
        unsigned long long value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // A run too long for 32 bits stays at the largest value.
            value = value * 10 + static_cast<unsigned int>(text[pos] - '0');
            if (value > UINT_MAX) {
                value = UINT_MAX;
            }
            ++pos;
        }
        numbers[n] = static_cast<unsigned int>(value);
        if (pos < text.size()) {
            ++pos;
        }
    }
    return numbers;
}

// Missing numbers read as 0, so "1.2" and "1.2.0" are the same version.
bool isVersionOlder(const std::string& firmware, const std::string& image)
{
    if (hasVersionSeparator(firmware) && hasVersionSeparator(image)) {
        std::vector<unsigned int> firmwareNumbers = versionNumbers(firmware);
        std::vector<unsigned int> imageNumbers = versionNumbers(image);
        for (unsigned int i = 0; i < c_VersionNumbers; ++i) {
            if (firmwareNumbers[i] != imageNumbers[i]) {
                return firmwareNumbers[i] < imageNumbers[i];
            }
        }
        return false;
    }
    return image.compare(firmware) > 0;
}
