// One way to describe operating-system errors: the system's text and its number.
#pragma once

#include <string>
#include <system_error>

namespace tessaline {

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// The same form for an error_code from std::filesystem or the standard library.
std::string os_error_text(const std::error_code& error);

}  // namespace tessaline
