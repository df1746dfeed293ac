/*
 * Shows the native dialogs with GTK. Both pickers go through choose, and confirmations and
 * messages through show_message; each builds a dialog, runs it until the user answers, and
 * releases it before returning. The parent window is asked for anew with each dialog, so the
 * object can be made before the window exists.
 */
#include "platform/desktop/dialogs_gtk.h"

#include "core/support/text.h"

namespace tessaline {
namespace {

// Owns a g_free'd string.
struct GString {
  explicit GString(gchar* text) : text(text) {}
  // g_free accepts null, so an absent file name needs no check here.
  ~GString() { g_free(text); }
  gchar* text;
};

class GtkDialogs : public NativeDialogs {
 public:
  explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  Result<std::optional<std::string>> open_folder(const FileDialogOptions& options) override {
    return choose(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, options, "Choose folder");
  }

  Result<std::optional<std::string>> open_file(const FileDialogOptions& options) override {
    return choose(GTK_FILE_CHOOSER_ACTION_OPEN, options, "Choose file");
  }

  Result<bool> confirm(const MessageDialogOptions& options) override {
    // Only the OK button counts as consent; Cancel, Escape or closing the dialog gives another
    // response and so false.
    return Result<bool>::Ok(show_message(options, GTK_BUTTONS_OK_CANCEL) == GTK_RESPONSE_OK);
  }

  Status message(const MessageDialogOptions& options) override {
    show_message(options, GTK_BUTTONS_OK);
    return Status::Ok();
  }

 private:
  Result<std::optional<std::string>> choose(GtkFileChooserAction action,
                                            const FileDialogOptions& options,
                                            const char* default_title) {
    const char* title = options.title ? options.title->c_str() : default_title;
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title, parent_(), action, nullptr, nullptr);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_select_multiple(files, FALSE);
    // Restricts the choice to local files, because the result is read back as a file system path.
    gtk_file_chooser_set_local_only(files, TRUE);
    if (options.default_path && !options.default_path->empty()) {
      const std::string& path = *options.default_path;
      // A folder is opened as the starting place, while any other path is taken as a file to
      // preselect: "/data/a.txt" starts in "/data".
      if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(files, path.c_str());
      } else {
        gtk_file_chooser_set_filename(files, path.c_str());
      }
    }
    std::optional<std::string> chosen;
    // Any other response leaves chosen empty, which callers receive as a successful answer meaning
    // cancelled.
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      GString name(gtk_file_chooser_get_filename(files));
      if (name.text != nullptr) chosen = to_valid_utf8(name.text);
    }
    // The native chooser is a plain object and not a widget, so it is released by dropping the
    // reference.
    g_object_unref(chooser);
    return Result<std::optional<std::string>>::Ok(std::move(chosen));
  }

  int show_message(const MessageDialogOptions& options, GtkButtonsType buttons) {
    GtkMessageType type = options.kind == DialogKind::kError     ? GTK_MESSAGE_ERROR
                          : options.kind == DialogKind::kWarning ? GTK_MESSAGE_WARNING
                                                                 : GTK_MESSAGE_INFO;
    // The message is passed as an argument to "%s", so a percent sign in it is shown as text and
    // not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(parent_(), GTK_DIALOG_MODAL, type, buttons, "%s",
                                               options.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // gtk_dialog_run leaves the dialog in existence, so it must be destroyed here.
    gtk_widget_destroy(dialog);
    return response;
  }

  std::function<GtkWindow*()> parent_;
};

}  // namespace

// The callback is kept for the life of the dialogs, so whatever it captures by reference must
// outlive them.
std::unique_ptr<NativeDialogs> make_gtk_dialogs(std::function<GtkWindow*()> parent) {
  return std::make_unique<GtkDialogs>(std::move(parent));
}

}  // namespace tessaline
