#include "platform/bridge/request_rules.h"

namespace tessaline {
namespace {

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool host_allowed(std::string_view host, int port) {
  std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool origin_allowed(const std::optional<std::string>& origin, int port) {
  if (!origin) return true;
  std::string suffix = ":" + std::to_string(port);
  return *origin == "http://127.0.0.1" + suffix || *origin == "http://localhost" + suffix;
}

std::vector<std::string> cookie_values(std::string_view cookie_header, std::string_view name) {
  std::vector<std::string> values;
  while (!cookie_header.empty()) {
    size_t end = cookie_header.find(';');
    std::string_view pair = trim_spaces(cookie_header.substr(0, end));
    cookie_header = end == std::string_view::npos ? std::string_view() : cookie_header.substr(end + 1);
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    if (trim_spaces(pair.substr(0, equals)) == name) {
      values.emplace_back(trim_spaces(pair.substr(equals + 1)));
    }
  }
  return values;
}

}  // namespace tessaline
