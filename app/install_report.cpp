/*
 * Reports a new installation with a single POST and remembers it with an empty marker file in the
 * data folder. start_install_report fills the configuration and runs report_install on a detached
 * thread. That function goes from the cheapest check to the costliest: marker, settings file, then
 * the request. Errors are dropped on the way, and without a marker the next start goes through the
 * same steps.
 */
#include "app/install_report.h"

#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/version.h"
#include "core/support/app_data.h"
#include "core/support/file_io.h"
#include "core/support/http_client.h"
#include "core/support/json.h"
#include "core/support/text.h"
#include "platform/store/settings_store.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

constexpr char kMarkerName[] = "install-reported";
constexpr size_t kMaxOsVersionChars = 20;

// The raw value of the last `key=` line: the file is shell syntax, so a later line wins.
std::optional<std::string_view> os_release_value(std::string_view text, std::string_view key) {
  std::optional<std::string_view> found;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The size check comes first so that line[key.size()] is in range. The '=' must follow at
    // once, so a longer key that merely starts with this one does not match.
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      found = line.substr(key.size() + 1);
    }
  }
  return found;
}

std::string_view unquoted(std::string_view value) {
  // Needs two characters, so a lone quote is not taken for both the opening and the closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The first count characters of valid UTF-8 text.
std::string first_chars(std::string_view text, size_t count) {
  size_t end = 0;
  // Moves by whole characters, so a cut never splits one: 20 times "é" ends at byte 40.
  for (size_t n = 0; n < count && end < text.size(); ++n) end += utf8_char_length(text, end);
  return std::string(text.substr(0, end));
}

}  // namespace

InstallOs install_os(const fs::path& os_release) {
  InstallOs result{"linux", ""};
  Result<std::string> text = read_file(os_release);
  if (!text.ok()) return result;
  std::optional<std::string_view> value = os_release_value(text.value(), "VERSION_ID");
  if (!value) return result;
  // The quotes go first so that trimming reaches the blanks inside them: " 41 " in quotes becomes
  // 41.
  std::string decoded = trim_whitespace(to_valid_utf8(unquoted(*value)));
  result.version = first_chars(decoded, kMaxOsVersionChars);
  return result;
}

void report_install(const InstallReportConfig& config) {
  if (config.data_dir.empty()) return;
  fs::path marker = config.data_dir / kMarkerName;
  if (anything_at(marker)) return;
  // Settings from before the report existed: an upgrade, not a new installation.
  if (anything_at(config.data_dir / kSettingsFileName)) {
    (void)write_file(marker, "");
    return;
  }

  InstallOs system = install_os(config.os_release);
  Json body = Json::object();
  body["os"] = system.os;
  body["osVersion"] = system.version;
  body["version"] = config.version;

  HttpRequest request;
  request.method = "POST";
  request.url = config.endpoint;
  request.body = to_json_text(body);
  request.content_type = "application/json";
  request.timeout = config.timeout;
  // Only the status code is used below.
  request.read_body = false;
  Result<HttpResponse> answer = http_request(request);
  if (!answer.ok() || answer.value().status < 200 || answer.value().status > 299) return;

  // The folder is made only now, so a failed report leaves nothing on disk.
  std::error_code error;
  fs::create_directories(config.data_dir, error);
  if (error) return;
  (void)write_file(marker, "");
}

void start_install_report() {
  if (kInstallReportUrl[0] == '\0') return;
  InstallReportConfig config;
  config.data_dir = app_data_dir();
  config.endpoint = kInstallReportUrl;
  config.version = kVersion;
  try {
    // The configuration is copied into the thread, which outlives this function.
    std::thread([config] {
      // A detached thread must not end the process with an escaping exception.
      try {
        report_install(config);
      } catch (...) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the next start tries again.
  }
}

}  // namespace tessaline
