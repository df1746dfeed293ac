// The desktop window: one GTK window whose web view shows the interface from the bridge.
// Builds without GTK, and machines without a display, have none; Tessaline then serves the
// interface to the web browser only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/commands/main_loop.h"
#include "core/support/result.h"
#include "platform/desktop/dialogs.h"

namespace tessaline {

// The answer when there is no window to act on.
extern const char kMissingMainWindowMessage[];

struct WindowOptions {
  std::string url;  // the bridge address with its token
  std::string title = "Tessaline";
  int width = 1280;
  int height = 800;
  // Called when the user closes the window. Answers true when the page has been asked to
  // finish its work first: the window then waits for close() or for close_grace to pass.
  // False closes at once.
  std::function<bool()> on_close_request;
  std::chrono::seconds close_grace{5};
};

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Shows the window and runs the loop's tasks on this thread, between the window's own
  // events, until the loop quits or the window has closed (which quits the loop).
  virtual void run(MainLoop& loop, const WindowOptions& options) = 0;
  // Loads the page again; fails with kMissingMainWindowMessage when no window is shown.
  virtual Status reload() = 0;
  // Closes the window without asking the page again.
  virtual Status close() = 0;
  // Dialogs parented to the window.
  virtual NativeDialogs& dialogs() = 0;
};

// The window's host when this build has GTK and a display is available; nothing otherwise.
// Call on the main thread, once.
std::unique_ptr<MainWindow> open_main_window();

}  // namespace tessaline
