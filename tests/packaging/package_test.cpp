// The Debian package as a system sees it: unpacked with dpkg -x into a temporary root, its
// control fields, its files where the desktop looks for them, its descriptions accepted by
// their validators, and its program started from the unpacked tree. The tree make install
// writes gets the same layout and program checks.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "app/version.h"
#include "core/support/child_process.h"
#include "tests/packaging/image_files.h"
#include "tests/support/running_app.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

fs::path package_file() {
  const char* configured = std::getenv("TESSALINE_PACKAGE");
  return configured != nullptr ? configured : TESSALINE_PACKAGE;
}

// What cmake --install wrote under a prefix of its own, as make install does.
fs::path install_tree() {
  const char* configured = std::getenv("TESSALINE_INSTALL_TREE");
  return configured != nullptr ? configured : TESSALINE_INSTALL_TREE;
}

ProcessOutput run(std::vector<std::string> argv) {
  Result<ProcessOutput> output = run_process(ProcessSpec{std::move(argv)});
  return output.ok() ? output.value() : ProcessOutput{};
}

bool on_path(const std::string& program) {
  return run({"sh", "-c", "command -v \"$0\" >/dev/null", program}).succeeded();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "a (>= 1), b | c" to {a, b, c}.
std::set<std::string> package_names(const std::string& field) {
  std::set<std::string> names;
  size_t at = 0;
  while (at < field.size()) {
    size_t start = field.find_first_not_of(" ,|", at);
    if (start == std::string::npos) break;
    size_t end = field.find_first_of(" ,|(", start);
    names.insert(field.substr(start, end - start));
    at = field.find_first_of(",|", start);
    if (at == std::string::npos) break;
  }
  return names;
}

// The Debian packages that hold these library files, by file (one dpkg-query for them all);
// merged /usr means the path ldd shows may be the other spelling of the one dpkg recorded.
std::map<std::string, std::string> owning_packages(const std::vector<std::string>& files) {
  std::map<std::string, std::vector<std::string>> spellings;
  std::vector<std::string> argv = {"dpkg-query", "--search"};
  for (const std::string& file : files) {
    std::vector<std::string>& names = spellings[file];
    for (const std::string& path : {file, fs::weakly_canonical(file).string()}) {
      names.push_back(path);
      names.push_back(path.rfind("/usr/", 0) == 0 ? path.substr(4) : "/usr" + path);
    }
    argv.insert(argv.end(), names.begin(), names.end());
  }
  // "libc6:amd64: /lib/x86_64-linux-gnu/libc.so.6"; paths it does not know are left out.
  std::map<std::string, std::string> package_of_path;
  for (const std::string& line : lines_of(run(argv).stdout_text)) {
    size_t separator = line.find(": ");
    if (separator == std::string::npos) continue;
    package_of_path[line.substr(separator + 2)] = line.substr(0, line.find_first_of(":,"));
  }
  std::map<std::string, std::string> owners;
  for (const auto& [file, names] : spellings) {
    for (const std::string& name : names) {
      if (package_of_path.count(name) != 0 && owners.count(file) == 0) owners[file] = package_of_path[name];
    }
  }
  return owners;
}

// The files an installation holds below its prefix, each where the desktop looks for it, and
// nothing else: no build paths, and no interface folder, since the interface is compiled into the
// program. root is the tree's top, prefix the folder below it that holds the installation.
void expect_installed_layout(const fs::path& root, const std::string& prefix) {
  const char* files[] = {
      "bin/tessaline",
      "share/applications/tessaline.desktop",
      "share/icons/hicolor/32x32/apps/tessaline.png",
      "share/icons/hicolor/128x128/apps/tessaline.png",
      "share/icons/hicolor/256x256/apps/tessaline.png",
      "share/icons/hicolor/scalable/apps/tessaline.svg",
      "share/metainfo/com.tessaline.editor.metainfo.xml",
  };
  for (const char* file : files) EXPECT_TRUE(fs::is_regular_file(root / prefix / file)) << file;
  fs::path program = root / prefix / "bin/tessaline";
  struct stat info = {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(run({"sh", "-c", "objdump -h \"$0\" | grep -c debug_info", program.string()}).stdout_text, "0\n")
      << "the installed program is stripped";

  for (const char* folder : {"share/tessaline", "bin/ui"}) {
    EXPECT_FALSE(fs::exists(root / prefix / folder)) << folder << ": the interface is inside the program";
  }
  const std::vector<std::string> places = {"bin/tessaline", "share/applications/", "share/icons/hicolor/",
                                           "share/metainfo/"};
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) continue;
    std::string path = fs::relative(entry.path(), root).string();
    bool placed = false;
    for (const std::string& place : places) placed = placed || path.rfind(prefix + place, 0) == 0;
    EXPECT_TRUE(placed) << path;
  }
}

// The program started with --serve --no-open on any free port, its data and config folders in a
// temporary folder. Only the http://127.0.0.1:<port>/ start of the address it prints first is
// read: the interface's files need no token.
class ServedProgram {
 public:
  explicit ServedProgram(const fs::path& program) {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      env_.push_back(std::make_unique<ScopedEnv>(name, home_.mkdir(name).string()));
    }
    Result<ChildProcess> started =
        start_process(ProcessSpec{{program.string(), "--serve", "--no-open", "--port", "0"}, true});
    if (!started.ok()) throw std::runtime_error(program.string() + ": " + started.error());
    pid_ = started.value().pid;
    stdout_fd_ = started.value().stdout_fd;
    std::string line;
    char c;
    while (::read(stdout_fd_, &c, 1) == 1 && c != '\n') line += c;
    std::smatch address;
    if (!std::regex_search(line, address, std::regex("^http://127\\.0\\.0\\.1:([0-9]+)/"))) {
      stop();
      throw std::runtime_error("unexpected first line: " + line);
    }
    port_ = std::stoi(address[1].str());
  }
  ~ServedProgram() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    stop();
    ::close(stdout_fd_);
  }

  int port() const { return port_; }
  // SIGTERM, then its exit status (-1 when a signal ended it).
  int stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    pid_t waited = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  TempDir home_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int port_ = 0;
};

// The program serves the interface it was built with (ui/dist) from itself: copied alone into
// a folder beside other interface files, it serves its own, every file byte for byte with its
// type, and nothing from the folders around it.
void expect_serves_its_interface(const fs::path& program) {
  const fs::path dist = fs::path(TESSALINE_SOURCE_DIR) / "ui/dist";
  TempDir place;
  fs::path copy = place.mkdir("bin") / "tessaline";
  fs::copy_file(program, copy);
  for (const char* decoy : {"bin/ui/index.html", "share/tessaline/ui/index.html", "bin/ui/decoy.js"}) {
    place.write(decoy, "not the interface");
  }
  EXPECT_EQ(run({copy.string(), "--version"}).stdout_text, "tessaline " + std::string(kVersion) + "\n");
  ServedProgram served(copy);
  httplib::Client client("127.0.0.1", served.port());
  client.set_default_headers({{"Accept-Encoding", kBrowserAcceptEncoding}});

  httplib::Result page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->body, read_text(dist / "index.html")) << "the program was built from another ui/dist";
  httplib::Result head = client.Head("/");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(page->body.size()));
  EXPECT_EQ(head->body, "");
  // The main script, by the hashed name the page gives it.
  std::smatch script;
  ASSERT_TRUE(std::regex_search(page->body, script, std::regex(R"re(src="/(assets/index-[^"]+\.js)")re")))
      << page->body;
  httplib::Result main_script = client.Get("/" + script[1].str());
  ASSERT_TRUE(main_script);
  EXPECT_EQ(main_script->status, 200);
  EXPECT_EQ(main_script->get_header_value("Content-Type"), "text/javascript");
  EXPECT_FALSE(main_script->has_header("Content-Encoding"));

  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    std::string path = "/" + entry.path().lexically_relative(dist).string();
    httplib::Result file = client.Get(path);
    ASSERT_TRUE(file) << path;
    EXPECT_EQ(file->status, 200) << path;
    EXPECT_NE(file->get_header_value("Content-Type"), "application/octet-stream") << path;
    EXPECT_TRUE(file->body == read_text(entry.path())) << path << " differs from ui/dist";
  }
  for (const char* path :
       {"/decoy.js", "/ui/index.html", "/share/tessaline/ui/index.html", "/../ui/dist/index.html"}) {
    httplib::Result missing = client.Get(path);
    ASSERT_TRUE(missing) << path;
    EXPECT_EQ(missing->status, 404) << path;
  }
  EXPECT_EQ(served.stop(), 0);
}

class InstalledPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir();
    unpacked_ = run({"dpkg-deb", "--extract", package_file().string(), root_->path().string()});
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(unpacked_.succeeded()) << "dpkg -x " << package_file() << ": " << unpacked_.stderr_text
                                       << " (cpack builds it: make package)";
  }

  static fs::path root() { return root_->path(); }
  static std::string control_field(const std::string& name) {
    std::string value = run({"dpkg-deb", "--field", package_file().string(), name}).stdout_text;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static inline TempDir* root_ = nullptr;
  static inline ProcessOutput unpacked_;
};

TEST_F(InstalledPackage, ControlFieldsNameTheVersionAndWhatTheProgramNeeds) {
  struct Field {
    const char* name;
    std::string value;
  } fields[] = {
      {"Package", "tessaline"},
      {"Version", kVersion},
      {"Architecture", lines_of(run({"dpkg", "--print-architecture"}).stdout_text).at(0)},
      {"Section", "editors"},
  };
  for (const Field& field : fields) EXPECT_EQ(control_field(field.name), field.value) << field.name;
  EXPECT_NE(control_field("Maintainer"), "");
  EXPECT_EQ(package_file().filename(),
            "tessaline_" + std::string(kVersion) + "_" + control_field("Architecture") + ".deb");

  std::set<std::string> recommends = package_names(control_field("Recommends"));
  for (const char* tool : {"git", "npm", "nodejs"}) EXPECT_EQ(recommends.count(tool), 1u) << tool;

  // Every shared library the program links directly comes from a package named in Depends.
  std::set<std::string> depends = package_names(control_field("Depends"));
  fs::path program = root() / "usr/bin/tessaline";
  std::set<std::string> needed;
  for (const std::string& line : lines_of(run({"objdump", "-p", program.string()}).stdout_text)) {
    std::istringstream words(line);
    std::string key, library;
    if (words >> key >> library && key == "NEEDED") needed.insert(library);
  }
  ASSERT_GT(needed.size(), 3u) << "objdump -p found no NEEDED entries";
  std::set<std::string> resolved;
  std::map<std::string, std::string> paths;  // library to the file ldd found
  for (const std::string& line : lines_of(run({"ldd", program.string()}).stdout_text)) {
    // "\tlibsodium.so.23 => /lib/x86_64-linux-gnu/libsodium.so.23 (0x…)"
    std::istringstream words(line);
    std::string library, arrow, path;
    if (!(words >> library >> arrow >> path) || arrow != "=>" || needed.count(library) == 0) continue;
    resolved.insert(library);
    paths[library] = path;
  }
  std::vector<std::string> files;
  for (const auto& [library, path] : paths) files.push_back(path);
  std::map<std::string, std::string> owners = owning_packages(files);
  for (const auto& [library, path] : paths) {
    auto owner = owners.find(path);
    if (owner == owners.end()) {
      ADD_FAILURE() << library << " at " << path << " belongs to no package";
    } else {
      EXPECT_EQ(depends.count(owner->second), 1u) << owner->second << " (" << library << ") is not in Depends";
    }
  }
  EXPECT_EQ(resolved, needed) << "ldd could not find every library";
}

TEST_F(InstalledPackage, FilesSitWhereTheDesktopLooksForThem) { expect_installed_layout(root(), "usr/"); }

TEST_F(InstalledPackage, ThemeIconsHaveTheSizeOfTheirFolder) {
  for (uint32_t size : {32u, 128u, 256u}) {
    std::string folder = std::to_string(size) + "x" + std::to_string(size);
    std::optional<PngHeader> header =
        png_header(read_text(root() / "usr/share/icons/hicolor" / folder / "apps/tessaline.png"));
    ASSERT_TRUE(header.has_value()) << folder;
    EXPECT_EQ(header->width, size) << folder;
    EXPECT_EQ(header->height, size) << folder;
  }
  EXPECT_EQ(read_text(root() / "usr/share/icons/hicolor/scalable/apps/tessaline.svg"),
            read_text(fs::path(TESSALINE_SOURCE_DIR) / "icons/tessaline.svg"));
}

TEST_F(InstalledPackage, LauncherAndMetainfoNameWhatThePackageHolds) {
  std::set<std::string> entry;
  for (const std::string& line : lines_of(read_text(root() / "usr/share/applications/tessaline.desktop"))) {
    entry.insert(line);
  }
  for (const char* line : {"[Desktop Entry]", "Type=Application", "Name=Tessaline", "Exec=tessaline %f",
                           "Icon=tessaline", "Terminal=false", "StartupWMClass=tessaline"}) {
    EXPECT_EQ(entry.count(line), 1u) << line;
  }

  std::string metainfo = read_text(root() / "usr/share/metainfo/com.tessaline.editor.metainfo.xml");
  for (const std::string& part : {std::string("<id>com.tessaline.editor</id>"),
                                  std::string("<launchable type=\"desktop-id\">tessaline.desktop</launchable>"),
                                  std::string("<binary>tessaline</binary>"),
                                  std::string("<release version=\"") + kVersion + "\""}) {
    EXPECT_NE(metainfo.find(part), std::string::npos) << part;
  }
}

TEST_F(InstalledPackage, DescriptionsPassTheirValidators) {
  fs::path desktop = root() / "usr/share/applications/tessaline.desktop";
  fs::path metainfo = root() / "usr/share/metainfo/com.tessaline.editor.metainfo.xml";
  struct Validator {
    std::vector<std::string> argv;
  } validators[] = {
      {{"desktop-file-validate", desktop.string()}},
      // --strict: hints (a summary ending in a full stop, say) fail too.
      {{"appstreamcli", "validate", "--no-net", "--pedantic", "--strict", metainfo.string()}},
      // The metainfo where a software centre reads it, beside the launcher it names.
      {{"appstreamcli", "validate-tree", "--no-net", "--strict", root().string()}},
  };
  std::vector<std::string> missing;
  for (const Validator& validator : validators) {
    if (!on_path(validator.argv[0])) {
      missing.push_back(validator.argv[0]);
      continue;
    }
    ProcessOutput output = run(validator.argv);
    std::string said = output.stdout_text + output.stderr_text;
    EXPECT_TRUE(output.succeeded()) << validator.argv[0] << " " << validator.argv[1] << ":\n" << said;
    // desktop-file-validate passes with warnings; they are faults all the same.
    EXPECT_EQ(said.find("warning:"), std::string::npos) << said;
    EXPECT_EQ(said.find("error:"), std::string::npos) << said;
  }
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing.front() << " (scripts/bootstrap installs it)";
}

TEST_F(InstalledPackage, ProgramServesTheInterfaceFromItself) {
  expect_serves_its_interface(root() / "usr/bin/tessaline");
}

class MakeInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(install_tree())) << install_tree() << " (the install_tree test writes it)";
  }
};

TEST_F(MakeInstall, FilesSitWhereTheDesktopLooksForThem) { expect_installed_layout(install_tree(), ""); }

TEST_F(MakeInstall, ProgramServesTheInterfaceFromItself) {
  expect_serves_its_interface(install_tree() / "bin/tessaline");
}

}  // namespace
}  // namespace tessaline::testing
