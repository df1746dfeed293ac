#include "core/preview/links.h"

#include "core/support/child_process.h"

namespace tessaline {

void open_in_browser(const std::string& address) {
  Result<ChildProcess> child = start_process({{"xdg-open", address}});
  // Collects the exit status later, so no zombie process remains.
  if (child.ok()) reap_in_background(child.value().pid);
}

Status open_external_url(std::string_view url) {
  if (url.size() < 8 || !url.starts_with("https://")) {
    return Status::Error("Only https links can be opened.");
  }
  open_in_browser(std::string(url));
  return Status::Ok();
}

}  // namespace tessaline
