// The desktop window: one GTK window whose web view shows the interface from the bridge.
// Builds without GTK, and machines without a display, have none; Tessaline then serves the
// interface to the web browser only.
//
// The GTK form (main_window_gtk.cpp; a build without GTK and WebKitGTK compiles
// main_window_headless.cpp instead) is the only window, role "main", program name "tessaline"
// (WM_CLASS), no minimum size. Its icon is the icon theme's "tessaline" when installed, else
// the fallback. The view's local storage lives in <app data>/webview and its caches in
// $XDG_CACHE_HOME/com.tessaline.editor. Without a GPU (no DRM render node in /dev/dri) it
// paints without compositing: on Mesa's software GL that cost the web process some 90 MB and
// more than doubled the CPU time to the first screen, for no smoother scrolling. The
// document-viewer cache model and no page cache: the pages come over loopback and the page
// never navigates back. Links that leave the bridge's origin open in the web browser (http
// and https only), never inside the window.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
  // False closes at once. Start-up asks only when a page listens on /events, by sending
  // window://close-requested (payload null); the page answers with shell_window_close.
  std::function<bool()> on_close_request;
  std::chrono::seconds close_grace{5};
  // Opens a link that leaves the interface (http or https) in the web browser.
  std::function<void(const std::string& url)> open_link;
};

class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Shows the window and runs the loop's tasks on this thread, between the window's own
  // events, until the loop quits or the window has closed (which quits the loop).
  virtual void run(MainLoop& loop, const WindowOptions& options) = 0;
  // Loads the page again; fails with kMissingMainWindowMessage when no window is shown (in
  // browser mode reload_app_webview answers that too, and the page reloads itself).
  virtual Status reload() = 0;
  // Closes the window without asking the page again.
  virtual Status close() = 0;
  // Dialogs parented to the window.
  virtual NativeDialogs& dialogs() = 0;
};

// The window's host when this build has GTK and a display is available; nothing otherwise.
// Call on the main thread, once. fallback_icon_png (PNG bytes, may be empty) is the window's
// icon when the icon theme has none.
std::unique_ptr<MainWindow> open_main_window(std::string_view fallback_icon_png);

}  // namespace tessaline
