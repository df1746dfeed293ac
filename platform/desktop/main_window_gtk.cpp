// The desktop window with GTK 3 and WebKitGTK.
#include "platform/desktop/main_window.h"

#include <filesystem>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "core/support/app_data.h"
#include "platform/desktop/dialogs_gtk.h"
#include "platform/desktop/startup_report.h"

namespace tessaline {
namespace {

// Answers true once #root shows something and the frame after that has been drawn (two
// animation frames: the first runs before that paint, the second after it). It runs in a
// world of its own, so the page's scripts cannot change what it calls; at worst the page
// makes the report come early.
constexpr char kInterfaceShownCheck[] = R"(
const root = document.getElementById('root');
if (!root) return false;
const painted = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));
if (root.firstElementChild) return painted();
return new Promise((done) => {
  const watch = new MutationObserver(() => {
    if (!root.firstElementChild) return;
    watch.disconnect();
    done(painted());
  });
  watch.observe(root, { childList: true });
});)";

// A GPU that can render shows as a DRM render node.
bool has_gpu_render_node() {
  std::error_code error;
  std::filesystem::directory_iterator entry("/dev/dri", error), end;
  for (; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

class GtkMainWindow : public MainWindow {
 public:
  GtkMainWindow()
      : dialogs_(make_gtk_dialogs([this] { return window_ ? GTK_WINDOW(window_) : nullptr; })) {}

  void run(MainLoop& loop, const WindowOptions& options) override {
    loop_ = &loop;
    options_ = options;
    create_window();
    // Commands are queued by the bridge's threads; g_idle_add is the thread-safe way to get
    // them run here, between the window's events.
    loop.set_wake([this] { g_idle_add(&GtkMainWindow::on_wake, this); });
    gtk_main();
    loop.set_wake(nullptr);
    if (window_ != nullptr) gtk_widget_destroy(window_);
  }

  Status reload() override {
    if (view_ == nullptr) return Status::Error(kMissingMainWindowMessage);
    webkit_web_view_reload(view_);
    return Status::Ok();
  }

  Status close() override {
    if (window_ == nullptr) return Status::Error(kMissingMainWindowMessage);
    close_allowed_ = true;
    if (grace_timer_ != 0) g_source_remove(grace_timer_);
    grace_timer_ = 0;
    gtk_widget_destroy(window_);
    return Status::Ok();
  }

  NativeDialogs& dialogs() override { return *dialogs_; }

 private:
  void create_window() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
    gtk_window_set_role(GTK_WINDOW(window_), "main");  // the one window, named as commands know it
    gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);

    // Local storage (the interface's preferences) lives in the application data folder.
    std::string data_dir = (app_data_dir() / "webview").string();
    std::string cache_dir = std::string(g_get_user_cache_dir()) + "/com.tessaline.editor";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // The interface comes from the bridge over loopback: caching its pages saves nothing.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_unref(context);
    configure_settings(webkit_web_view_get_settings(view_));

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkMainWindow::on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkMainWindow::on_destroy), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkMainWindow::on_decide_policy), this);
    if (startup_report_requested()) {
      g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkMainWindow::on_first_load), nullptr);
    }
    webkit_web_view_load_uri(view_, options_.url.c_str());
    gtk_widget_show_all(window_);
  }

  static void configure_settings(WebKitSettings* settings) {
    // Without a GPU, compositing runs on Mesa's software GL, which costs the web process some
    // 90 MB and more than doubles the CPU time to the first screen, for no smoother scrolling.
    if (!has_gpu_render_node()) {
      webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // The page never navigates away and back.
    webkit_settings_set_enable_page_cache(settings, FALSE);
  }

  // The start-up report, for the first page only.
  static void on_first_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&GtkMainWindow::on_first_load), nullptr);
    webkit_web_view_call_async_javascript_function(view, kInterfaceShownCheck, -1, nullptr, "tessaline-startup",
                                                   nullptr, nullptr, &GtkMainWindow::on_shown_checked, nullptr);
  }

  static void on_shown_checked(GObject* view, GAsyncResult* result, gpointer) {
    JSCValue* shown =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (shown == nullptr) return;
    if (jsc_value_is_boolean(shown) && jsc_value_to_boolean(shown)) report_interface_shown();
    g_object_unref(shown);
  }

  static gboolean on_wake(gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    if (!self->loop_->run_pending() && !self->quitting_ && gtk_main_level() > 0) {
      self->quitting_ = true;
      gtk_main_quit();
    }
    return G_SOURCE_REMOVE;
  }

  // The user closes the window: the page may have edits to save first.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    if (self->close_allowed_) return FALSE;
    if (self->grace_timer_ != 0) return TRUE;  // already waiting for the page
    if (!self->options_.on_close_request || !self->options_.on_close_request()) return FALSE;
    guint seconds = static_cast<guint>(self->options_.close_grace.count());
    self->grace_timer_ = g_timeout_add_seconds(seconds, &GtkMainWindow::on_grace_over, self);
    return TRUE;
  }

  static gboolean on_grace_over(gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    self->grace_timer_ = 0;
    self->close().ignore_error();  // it may be closed already
    return G_SOURCE_REMOVE;
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->loop_->quit();
  }

  // Links that leave the interface open in the web browser, never inside the window.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->is_own_page(uri)) return FALSE;
    bool web_link = uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0;
    if (web_link && self->options_.open_link) self->options_.open_link(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // The bridge's own pages: the address up to the first / after the host.
  bool is_own_page(const std::string& uri) const {
    size_t end = options_.url.find('/', options_.url.find("//") + 2);
    std::string origin = options_.url.substr(0, end);
    return uri == origin || uri.rfind(origin + "/", 0) == 0;
  }

  std::unique_ptr<NativeDialogs> dialogs_;
  MainLoop* loop_ = nullptr;
  WindowOptions options_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  guint grace_timer_ = 0;
  bool close_allowed_ = false;
  bool quitting_ = false;
};

void set_default_icon_from_png(std::string_view png) {
  if (png.empty()) return;
  GInputStream* stream = g_memory_input_stream_new_from_data(png.data(), png.size(), nullptr);
  GdkPixbuf* icon = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
  g_object_unref(stream);
  if (icon == nullptr) return;
  gtk_window_set_default_icon(icon);
  g_object_unref(icon);
}

}  // namespace

std::unique_ptr<MainWindow> open_main_window(std::string_view fallback_icon_png) {
  // Desktops group and name the window by these (WM_CLASS and the application's name).
  g_set_prgname("tessaline");
  g_set_application_name("Tessaline");
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  // The icon of every window: the installed theme's "tessaline", else the fallback (a build
  // folder); without either the desktop shows its generic icon.
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "tessaline")) {
    gtk_window_set_default_icon_name("tessaline");
  } else {
    set_default_icon_from_png(fallback_icon_png);
  }
  return std::make_unique<GtkMainWindow>();
}

}  // namespace tessaline
