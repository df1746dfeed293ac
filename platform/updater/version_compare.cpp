/*
 * Decides whether one version string is strictly later than another. Both strings are parsed
 * first, and a failed parse on either side ends the comparison with false. Major, minor and patch
 * are then compared in that order, and the prerelease identifiers are consulted only when all
 * three are equal. Those identifiers are views into the caller's strings, so a parsed Version must
 * not outlive the text it came from.
 */
#include "platform/updater/version_compare.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaline {
namespace {

struct Version {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string_view> prerelease;  // empty for a release
};

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Keeps empty parts, so "rc..1" gives "rc", "" and "1", and empty text gives one empty part. The
// callers rely on this to reject stray separators.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

std::optional<uint64_t> parse_number(std::string_view text) {
  // The limit counts leading zeros too, so a 20-digit number is refused even if its value is
  // small.
  if (!all_digits(text) || text.size() > 19) return std::nullopt;  // 19 digits always fit
  uint64_t value = 0;
  for (char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
  return value;
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<Version> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  // Build metadata goes first because it may hold a dash itself: "1.0.0+a-b" must not read as a
  // prerelease "b".
  text = text.substr(0, text.find('+'));
  Version version;
  // Only the first dash separates; later ones belong to an identifier, as in "1.0.0-rc-1".
  size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    version.prerelease = split(text.substr(dash + 1), '.');
    if (!std::all_of(version.prerelease.begin(), version.prerelease.end(), is_identifier)) {
      return std::nullopt;
    }
    text = text.substr(0, dash);
  }
  std::vector<std::string_view> core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  std::optional<uint64_t> numbers[3] = {parse_number(core[0]), parse_number(core[1]), parse_number(core[2])};
  if (!numbers[0] || !numbers[1] || !numbers[2]) return std::nullopt;
  version.major = *numbers[0];
  version.minor = *numbers[1];
  version.patch = *numbers[2];
  return version;
}

// Numeric identifiers compare by value (of any length) and come before alphanumeric ones.
int compare_identifiers(std::string_view a, std::string_view b) {
  bool a_numeric = all_digits(a), b_numeric = all_digits(b);
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  if (a_numeric) {
    // An all-zero identifier has no other digit, so min() turns npos into its full length and it
    // becomes empty: "0" equals "000". With leading zeros gone, the longer number is larger, and
    // equal lengths can be compared as text.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  }
  int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int compare_prereleases(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  // A release (no identifiers) comes after all of its prereleases.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int order = compare_identifiers(a[i], b[i]);
    if (order != 0) return order;
  }
  // All shared identifiers are equal here, so the longer list is later.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool is_newer_version(const std::string& candidate, const std::string& current) {
  std::optional<Version> offered = parse_version(candidate);
  std::optional<Version> running = parse_version(current);
  if (!offered || !running) return false;
  if (offered->major != running->major) return offered->major > running->major;
  if (offered->minor != running->minor) return offered->minor > running->minor;
  if (offered->patch != running->patch) return offered->patch > running->patch;
  return compare_prereleases(offered->prerelease, running->prerelease) > 0;
}

}  // namespace tessaline
