// Where the built interface lives: beside the executable, never the working directory.
#pragma once

#include <filesystem>

namespace tessaline {

// <exe dir>/ui when it holds index.html, else <exe dir>/../share/tessaline/ui (an installed
// layout). Answers the first candidate when neither exists, so messages can name it.
std::filesystem::path find_ui_assets();

}  // namespace tessaline
