// The Debian package as a system sees it: unpacked with dpkg -x into a temporary root, its
// control fields, its files where the desktop looks for them, its descriptions accepted by
// their validators, and its program started from the unpacked tree.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "core/app/version.h"
#include "core/support/child_process.h"
#include "tests/packaging/image_files.h"
#include "tests/support/running_app.h"
#include "tests/support/scoped_env.h"

namespace tessaline::testing {
namespace {

namespace fs = std::filesystem;

fs::path package_file() {
  const char* configured = std::getenv("TESSALINE_PACKAGE");
  return configured != nullptr ? configured : TESSALINE_PACKAGE;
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

TEST_F(InstalledPackage, FilesSitWhereTheDesktopLooksForThem) {
  const char* files[] = {
      "usr/bin/tessaline",
      "usr/share/tessaline/ui/index.html",
      "usr/share/tessaline/ui/favicon.svg",
      "usr/share/tessaline/ui/tessaline-logo.png",
      "usr/share/applications/tessaline.desktop",
      "usr/share/icons/hicolor/32x32/apps/tessaline.png",
      "usr/share/icons/hicolor/128x128/apps/tessaline.png",
      "usr/share/icons/hicolor/256x256/apps/tessaline.png",
      "usr/share/icons/hicolor/scalable/apps/tessaline.svg",
      "usr/share/metainfo/com.tessaline.editor.metainfo.xml",
  };
  for (const char* file : files) EXPECT_TRUE(fs::is_regular_file(root() / file)) << file;
  struct stat program = {};
  ASSERT_EQ(::stat((root() / "usr/bin/tessaline").c_str(), &program), 0);
  EXPECT_EQ(program.st_mode & 0777, 0755u);
  EXPECT_EQ(run({"sh", "-c", "objdump -h \"$0\" | grep -c debug_info", (root() / "usr/bin/tessaline").string()})
                .stdout_text,
            "0\n")
      << "the packaged program is stripped";

  // Nothing else: no build paths, nothing outside the program's own folders.
  const std::vector<std::string> places = {"usr/bin/tessaline", "usr/share/tessaline/ui/", "usr/share/applications/",
                                           "usr/share/icons/hicolor/", "usr/share/metainfo/"};
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root())) {
    if (entry.is_directory()) continue;
    std::string path = fs::relative(entry.path(), root()).string();
    bool placed = false;
    for (const std::string& place : places) placed = placed || path.rfind(place, 0) == 0;
    EXPECT_TRUE(placed) << path;
  }
}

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

TEST_F(InstalledPackage, ProgramServesTheInterfaceAndAnswersItsVersion) {
  // Started as installed, and through a link elsewhere: it finds its interface from its own
  // real location either way.
  TempDir links;
  fs::path program = root() / "usr/bin/tessaline";
  fs::create_symlink(program, links.path() / "tessaline");
  for (const fs::path& launched : {program, links.path() / "tessaline"}) {
    SCOPED_TRACE(launched);
    ScopedEnv binary("TESSALINE_BIN", launched.string());
    RunningApp app;
    EXPECT_EQ(app.call("shell_app_version").body,
              std::string(R"({"ok":true,"value":{"name":"Tessaline","version":")") + kVersion + "\"}}");
    HttpReply page = app.request("GET", "/", "", {});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<div id=\"root\">"), std::string::npos) << page.body;
    EXPECT_EQ(page.body, read_text(root() / "usr/share/tessaline/ui/index.html"));
    HttpReply logo = app.request("GET", "/tessaline-logo.png", "", {});
    EXPECT_EQ(logo.status, 200);
    EXPECT_TRUE(png_header(logo.body).has_value());
    EXPECT_EQ(app.stop(SIGTERM), 0);
  }
}

}  // namespace
}  // namespace tessaline::testing
