// The per-user application data folder: settings, markers and the log live here.
#pragma once

#include <filesystem>

namespace tessaline {

// $XDG_DATA_HOME/com.tessaline.editor, or ~/.local/share/com.tessaline.editor.
std::filesystem::path app_data_dir();

}  // namespace tessaline
