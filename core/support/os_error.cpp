/*
 * Both overloads word errno values through the generic category, so one code reads the same either
 * way.
 */
#include "core/support/os_error.h"

namespace tessaline {

std::string os_error_text(int error_number) {
  return std::generic_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

std::string os_error_text(const std::error_code& error) {
  // Other categories number their errors differently, so their values would pick unrelated errno
  // text.
  if (error.category() == std::generic_category() || error.category() == std::system_category()) {
    return os_error_text(error.value());
  }
  return error.message();
}

}  // namespace tessaline
