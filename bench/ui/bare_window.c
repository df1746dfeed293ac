// The reference of bench/ui/window.mjs: a bare WebKitGTK window with default settings, the
// app's size, showing argv[1] (about:blank by default). With BARE_WINDOW_REPORT set it prints
// "bare: loaded" once the page has loaded, then "bare: shown" once #root shows something and
// has been painted: the same check the app's start-up report makes.
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static const char kShownCheck[] =
    "const root = document.getElementById('root');"
    "if (!root) return false;"
    "const painted = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));"
    "if (root.firstElementChild) return painted();"
    "return new Promise((done) => { const watch = new MutationObserver(() => {"
    "  if (!root.firstElementChild) return; watch.disconnect(); done(painted()); });"
    "  watch.observe(root, { childList: true }); });";

static void on_checked(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  JSCValue* shown = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, NULL);
  if (shown != NULL && jsc_value_is_boolean(shown) && jsc_value_to_boolean(shown)) fputs("bare: shown\n", stderr);
  if (shown != NULL) g_object_unref(shown);
}

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, (gpointer)on_load, NULL);
  fputs("bare: loaded\n", stderr);
  webkit_web_view_call_async_javascript_function(view, kShownCheck, -1, NULL, "bare", NULL, NULL, on_checked, NULL);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (getenv("BARE_WINDOW_REPORT") != NULL) g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
  webkit_web_view_load_uri(view, argc > 1 ? argv[1] : "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
