// Builds without GTK: there is never a window.
#include "platform/desktop/main_window.h"

namespace tessaline {

std::unique_ptr<MainWindow> open_main_window(std::string_view) { return nullptr; }

}  // namespace tessaline
