/*
 * Turns dialog kind names into enum values and supplies the dialogs for when no native window can
 * show one. Those ignore their options and fail with one shared message, so a caller can use the
 * same interface in both modes.
 */
#include "platform/desktop/dialogs.h"

namespace tessaline {

const char kNoNativeDialogsMessage[] = "Native dialogs are not available in browser mode.";

Result<DialogKind> parse_dialog_kind(const std::string& name) {
  // Names match exactly, so "Info" is refused like any unknown name.
  if (name == "info") return Result<DialogKind>::Ok(DialogKind::kInfo);
  if (name == "warning") return Result<DialogKind>::Ok(DialogKind::kWarning);
  if (name == "error") return Result<DialogKind>::Ok(DialogKind::kError);
  return Result<DialogKind>::Error("Unknown dialog kind \"" + name +
                                   "\": use \"info\", \"warning\" or \"error\".");
}

namespace {

class BrowserDialogs : public NativeDialogs {
 public:
  Result<std::optional<std::string>> open_folder(const FileDialogOptions&) override {
    return Result<std::optional<std::string>>::Error(kNoNativeDialogsMessage);
  }
  Result<std::optional<std::string>> open_file(const FileDialogOptions&) override {
    return Result<std::optional<std::string>>::Error(kNoNativeDialogsMessage);
  }
  Result<bool> confirm(const MessageDialogOptions&) override {
    return Result<bool>::Error(kNoNativeDialogsMessage);
  }
  Status message(const MessageDialogOptions&) override {
    return Status::Error(kNoNativeDialogsMessage);
  }
};

}  // namespace

NativeDialogs& browser_dialogs() {
  // Created on the first call and shared by all callers, which must not delete it; it holds no
  // state.
  static BrowserDialogs dialogs;
  return dialogs;
}

}  // namespace tessaline
