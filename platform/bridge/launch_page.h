// How browser mode hands the page's address to the browser without putting the token on a
// command line, where `ps` shows it to every user of the machine: a page only this user can
// read (mode 0600) forwards the browser to the address, and the browser is given its path.
// The page is removed by the first command call that carries the token (the page has loaded)
// and at exit. The desktop window loads the address itself and needs no such page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The forwarding page for url (http://127.0.0.1:<port>/#token=<hex>): a meta refresh and
// location.replace, so it sends no referrer and replaces itself in the history.
std::string launch_page_html(std::string_view url);

// $XDG_RUNTIME_DIR when it names a folder (private to the user by design), else the
// application data folder.
std::filesystem::path launch_page_folder();

// Writes the forwarding page as a new 0600 file tessaline-open-<pid>.html in folder (a stale
// one of the same name is removed first, never followed) and answers its path.
Result<std::filesystem::path> write_launch_page(const std::filesystem::path& folder,
                                                std::string_view url);

// Removes the page if it is still there; safe to call more than once, from any thread.
void remove_launch_page(const std::filesystem::path& page);

}  // namespace tessaline
