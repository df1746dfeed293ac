// The desktop window under a virtual X display (the test runs inside xvfb-run): the real
// binary opens its GTK window, WebKitGTK loads the interface from the bridge and the page
// calls commands.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <cstdlib>
#include <set>
#include <thread>
#include <vips/vips.h>

#include "tests/support/running_app.h"
#include "tests/support/scoped_env.h"

// Last: Xlib defines macros such as Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A dev server that records its pid and answers on --port.
constexpr const char* kServerScript = R"(
const http = require('http');
const fs = require('fs');
const args = process.argv.slice(2);
const port = Number(args[args.indexOf('--port') + 1]);
fs.writeFileSync('dev-server.pid', String(process.pid));
http.createServer((q, r) => r.end('ok')).listen(port, '127.0.0.1');
)";

template <typename Check>
bool eventually(Check check, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (check()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return check();
}

// The top-level X window titled "Tessaline".
struct FoundWindow {
  Window id = 0;
  int width = 0;
  int height = 0;
};

FoundWindow find_window(Display* display) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned count = 0;
  FoundWindow found;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count)) {
    return found;
  }
  for (unsigned i = 0; i < count && found.id == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      XWindowAttributes attributes;
      if (std::string(name) == "Tessaline" && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = {children[i], attributes.width, attributes.height};
      }
      XFree(name);
    }
  }
  XFree(children);
  return found;
}

// The first image of the window's icon (_NET_WM_ICON: width, height, then ARGB pixels by
// rows): its width and its middle pixel; zeros without an icon.
struct WindowIcon {
  long width = 0;
  unsigned long middle = 0;
};

WindowIcon window_icon(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  WindowIcon icon;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) != Success || data == nullptr) {
    return icon;
  }
  // Xlib hands 32-bit items over as longs.
  const long* items = reinterpret_cast<const long*>(data);
  if (format == 32 && count >= 2 && count >= 2 + static_cast<unsigned long>(items[0] * items[1])) {
    icon.width = items[0];
    icon.middle = static_cast<unsigned long>(items[2 + items[1] / 2 * items[0] + items[0] / 2]) & 0xffffffff;
  }
  XFree(data);
  return icon;
}

// What the window manager sends when the user clicks the close button.
void request_close(Display* display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

// Saves the screen as a PNG from Xvfb's frame buffer file (XWD, 32 bits per pixel) and
// answers how many distinct colours the window's area holds.
size_t save_screenshot(const fs::path& xwd, const fs::path& png) {
  std::string data = read_text(xwd);
  auto field = [&data](int index) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + index * 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
  };
  static const bool vips_started = VIPS_INIT("desktop-tests") == 0;
  if (!vips_started || data.size() < 100) return 0;
  uint32_t header = field(0), width = field(4), height = field(5), bits = field(11),
           line = field(12), colours = field(19);
  size_t start = header + colours * 12;
  if (bits != 32 || data.size() < start + size_t(line) * height) return 0;
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  std::set<uint32_t> seen;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* pixel = reinterpret_cast<const unsigned char*>(data.data()) + start + y * line + x * 4;
      unsigned char* out = &rgb[(size_t(y) * width + x) * 3];
      out[0] = pixel[2], out[1] = pixel[1], out[2] = pixel[0];  // stored as B, G, R, X
      if (x < 1280 && y < 800) seen.insert((uint32_t(pixel[2]) << 16) | (pixel[1] << 8) | pixel[0]);
    }
  }
  VipsImage* image = vips_image_new_from_memory(rgb.data(), rgb.size(), int(width), int(height), 3,
                                                VIPS_FORMAT_UCHAR);
  if (image == nullptr || vips_pngsave(image, png.c_str(), nullptr) != 0) seen.clear();
  if (image != nullptr) g_object_unref(image);
  return seen.size();
}

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // GTK makes and drops short-lived windows while it starts; one may vanish between listing
    // and asking for its name. Xlib's default handler would end the test for that.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    project.write("package.json", R"({"name": "site", "scripts": {"dev": "node server.js"}})");
    project.write("server.js", kServerScript);
    project.write("node_modules/.package-lock.json", "{}");
    project.write("src/content/blog/hello.md", "---\ntitle: Hello\n---\n\nHi.\n");
  }

  // Starts the window, its standard error going to a file: the program is started through a
  // script that becomes it (exec), so the process is the program itself.
  void start(bool report_startup) {
    const char* binary = std::getenv("TESSALINE_BIN");
    ASSERT_NE(binary, nullptr);
    fs::path wrapper = scripts.write("tessaline", "#!/bin/sh\nexec '" + std::string(binary) + "' \"$@\" 2>'" +
                                                      stderr_file.string() + "'\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    ScopedEnv through_wrapper("TESSALINE_BIN", wrapper.string());
    ScopedEnv report("TESSALINE_REPORT_STARTUP", report_startup ? "1" : "0");
    app = std::make_unique<RunningApp>(std::vector<std::string>{project.path().string()}, false);
  }
  void TearDown() override {
    app.reset();
    if (display != nullptr) XCloseDisplay(display);
  }

  // The page has opened the project: the command it calls records it in the settings.
  bool page_opened_project() {
    Json got = app->call("shell_store_get", {{"key", "lastProjectRoot"}}).json();
    return got.value("value", Json()) == Json(project.path().string());
  }

  ScopedEnv quiet_settings{"GSETTINGS_BACKEND", "memory"};
  ScopedEnv no_accessibility_bus{"NO_AT_BRIDGE", "1"};
  Display* display = nullptr;
  TempDir project;
  TempDir scripts;
  fs::path stderr_file = scripts.path() / "stderr.txt";
  std::unique_ptr<RunningApp> app;
};

// Asked for, the start-up report says once when the interface was painted.
const std::regex kStartupReport{R"(tessaline: interface shown after (\d+) ms\n)"};

TEST_F(DesktopWindow, OpensThePageWhichCallsCommandsAndReloads) {
  start(/*report_startup=*/true);
  FoundWindow window;
  ASSERT_TRUE(eventually([&] { return (window = find_window(display)).id != 0; }, 30s));
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 800);
  // The Tessaline mark (the logo of the interface folder in a build, the theme's icon when
  // installed): its middle, between the four tiles, is the square's opaque blue (#1f5f8b; at
  // small sizes blended with the tiles, still far more blue than red).
  WindowIcon icon = window_icon(display, window.id);
  EXPECT_GT(icon.width, 0) << "the window has no icon";
  unsigned long alpha = icon.middle >> 24, red = icon.middle >> 16 & 0xff, blue = icon.middle & 0xff;
  EXPECT_EQ(alpha, 0xffu) << std::hex << icon.middle;
  EXPECT_GE(blue, red + 0x30) << std::hex << icon.middle;

  ASSERT_TRUE(eventually([&] { return page_opened_project(); }, 60s));
  // The page stores the project before it starts the project's session, which writes .gitignore.
  EXPECT_TRUE(eventually(
      [&] { return read_text(project.path() / ".gitignore").find(".tessaline/trash/") != std::string::npos; },
      30s));

  // The screen as a test artifact; a page that rendered has more than a couple of colours.
  const char* framebuffer = std::getenv("TESSALINE_XVFB_FBDIR");
  if (framebuffer != nullptr) {
    fs::path artifacts = fs::path(framebuffer).parent_path() / "artifacts";
    fs::create_directories(artifacts);
    size_t colours = 0;
    eventually([&] { return (colours = save_screenshot(fs::path(framebuffer) / "Xvfb_screen0",
                                                       artifacts / "desktop-window.png")) > 8; }, 20s);
    EXPECT_GT(colours, 8u) << "see " << (artifacts / "desktop-window.png");
  }

  EXPECT_TRUE(eventually([&] { return std::regex_search(read_text(stderr_file), kStartupReport); }, 30s))
      << read_text(stderr_file);

  // A reload runs the page's start-up again.
  ASSERT_EQ(app->call("shell_store_delete", {{"key", "lastProjectRoot"}}).json()["value"], true);
  EXPECT_EQ(app->call("reload_app_webview").body, R"({"ok":true,"value":null})");
  EXPECT_TRUE(eventually([&] { return page_opened_project(); }, 60s));

  EXPECT_EQ(app->stop(SIGTERM), 0);
  // One report, for the first page only.
  std::string errors = read_text(stderr_file);
  EXPECT_EQ(std::distance(std::sregex_iterator(errors.begin(), errors.end(), kStartupReport), std::sregex_iterator()), 1)
      << errors;
}

TEST_F(DesktopWindow, ClosingTheWindowAsksThePageAndKillsThePreview) {
  start(/*report_startup=*/false);
  ASSERT_TRUE(eventually([&] { return page_opened_project(); }, 60s));
  Json started = app->call("preview_start", {{"projectRoot", project.path().string()}}).json();
  ASSERT_TRUE(started["ok"].get<bool>()) << started.dump();
  fs::path pid_file = project.path() / "dev-server.pid";
  ASSERT_TRUE(eventually([&] { return fs::exists(pid_file); }, 30s));
  pid_t server = std::stoi(read_text(pid_file));
  ASSERT_EQ(::kill(server, 0), 0);

  // The page answers the close request at once; without it the window would wait 5 s.
  auto asked = std::chrono::steady_clock::now();
  request_close(display, find_window(display).id);
  EXPECT_EQ(app->wait_exit(30s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 4500ms) << "the page did not answer";
  EXPECT_TRUE(eventually([&] { return ::kill(server, 0) != 0 && errno == ESRCH; }, 10s));
  // Not asked for, the page was shown without a report.
  EXPECT_FALSE(std::regex_search(read_text(stderr_file), kStartupReport)) << read_text(stderr_file);
}

}  // namespace
}  // namespace tessaline::testing
