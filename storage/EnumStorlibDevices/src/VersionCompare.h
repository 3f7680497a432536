// The firmware-against-image version test of the controller object.
#ifndef ENUMSTORLIBDEVICES_VERSIONCOMPARE_H
#define ENUMSTORLIBDEVICES_VERSIONCOMPARE_H

#include <string>
#include <vector>

// Up to 50 numbers of a version text, 0 where the text gives none: each run of
// decimal digits is one number (an empty run is 0), and the one character that
// ends a run is skipped.
std::vector<unsigned int> versionNumbers(const std::string& text);

// True when the firmware is older than the image. Texts that both hold a '.'
// or a '-' compare as number lists; others compare as whole strings.
bool isVersionOlder(const std::string& firmware, const std::string& image);

#endif
