// Which requests the bridge serves: only those from its own loopback address and page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// Host must be exactly 127.0.0.1:<port> or localhost:<port>; anything else may be a
// DNS-rebinding page reaching the loopback port under a foreign name.
bool host_allowed(std::string_view host, int port);

// A request without Origin is not cross-site; with one, it must be the bridge's own address.
bool origin_allowed(const std::optional<std::string>& origin, int port);

// The values of every cookie called name in a Cookie header, in order.
std::vector<std::string> cookie_values(std::string_view cookie_header, std::string_view name);

}  // namespace tessaline
