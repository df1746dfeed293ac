// Opening addresses in the user's web browser.
#pragma once

#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// Hands the address to xdg-open without waiting for it; failures are ignored (there is
// nothing useful to tell the user that the browser would not).
void open_in_browser(const std::string& address);

// Opens an https link from the page through open_in_browser; other schemes are refused ("Only
// https links can be opened.") so a page cannot make the desktop open files or programs.
Status open_external_url(std::string_view url);

}  // namespace tessaline
