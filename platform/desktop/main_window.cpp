/*
 * Gives the message declared in the header its single definition.
 */
#include "platform/desktop/main_window.h"

namespace tessaline {

const char kMissingMainWindowMessage[] = "Missing main window";

}  // namespace tessaline
