// Tells the maker once per installation that it happened: which system, which version.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tessaline {

struct InstallOs {
  std::string os;       // "linux"
  std::string version;  // VERSION_ID of os-release, at most 20 characters; empty when unknown
};

// The system as reported: VERSION_ID unquoted, made valid UTF-8, trimmed, cut to 20 characters.
InstallOs install_os(const std::filesystem::path& os_release = "/etc/os-release");

struct InstallReportConfig {
  std::filesystem::path data_dir;  // where the install-reported marker lives
  std::string endpoint;            // POST address
  std::string version;             // this build's version
  std::chrono::seconds timeout{15};
  std::filesystem::path os_release = "/etc/os-release";
};

// Sends {"os","osVersion","version"} in one POST through the one HTTP client, unless it was
// sent before (the marker exists, as any kind of file) or this is an upgrade of an
// installation that predates the report (the settings file exists: only the marker is written).
// The marker is written only after a 2xx answer, so a failed report is tried at the next start.
// Silent in every case.
void report_install(const InstallReportConfig& config);

// report_install for this build and user, on a detached thread so start-up never waits.
void start_install_report();

}  // namespace tessaline
