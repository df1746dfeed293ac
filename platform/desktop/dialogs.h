// Native dialogs for the interface: folder and file pickers, confirmations and messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/support/result.h"

namespace tessaline {

// The answer of every dialog where no window can show one; the interface then shows its own
// in-page form. It is the only failure of a NativeDialogs call, and goes with this kind.
extern const char kNoNativeDialogsMessage[];
constexpr std::string_view kNoNativeDialogsKind = "native_dialogs_unavailable";

struct FileDialogOptions {
  std::optional<std::string> title;         // the platform's own title when none
  std::optional<std::string> default_path;  // the folder to start in, or a file to preselect
};

enum class DialogKind { kInfo, kWarning, kError };

struct MessageDialogOptions {
  std::string title;
  std::string message;
  DialogKind kind = DialogKind::kInfo;
};

// "info", "warning" or "error"; anything else fails with a message naming it.
Result<DialogKind> parse_dialog_kind(const std::string& name);

class NativeDialogs {
 public:
  virtual ~NativeDialogs() = default;
  // One existing folder or file: its path (invalid UTF-8 replaced), or nothing on cancel.
  virtual Result<std::optional<std::string>> open_folder(const FileDialogOptions& options) = 0;
  virtual Result<std::optional<std::string>> open_file(const FileDialogOptions& options) = 0;
  // OK and Cancel: answers whether the user confirmed.
  virtual Result<bool> confirm(const MessageDialogOptions& options) = 0;
  // One OK button.
  virtual Status message(const MessageDialogOptions& options) = 0;
};

// The dialogs of browser mode: every call fails with kNoNativeDialogsMessage.
NativeDialogs& browser_dialogs();

}  // namespace tessaline
