// Semantic version order, for deciding whether an offered version is an update.
#pragma once

#include <string>

namespace tessaline {

// True when candidate is a later MAJOR.MINOR.PATCH[-prerelease][+build] than current (a leading
// "v" is allowed, build metadata is ignored, a release is later than its prereleases). A
// candidate or current version that does not parse is never newer.
bool is_newer_version(const std::string& candidate, const std::string& current);

}  // namespace tessaline
