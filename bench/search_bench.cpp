// Project search and replace in files over a large generated site (10,000 entries, about
// 100 MB) through the real binary, beside ripgrep searching the same tree and a bare
// read + replace + atomic write of the same files.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "core/support/child_process.h"
#include "tests/support/running_app.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using tessaline::bench::Clock;
using tessaline::bench::fail;
using tessaline::bench::run_bench_script;
using tessaline::bench::run_or_fail;
using tessaline::bench::value_of;
using tessaline::bench::median;
using tessaline::bench::ms_since;
using tessaline::bench::print_row;
using tessaline::Json;

constexpr int kEntries = 10000;
constexpr int kCollections = 50;
constexpr int kRuns = 7;  // after one warm-up run
constexpr size_t kReplaceFiles = 1000;
constexpr int kReplaceRounds = 3;
// The generator plants the first word; the second appears nowhere else, so replacing it back
// restores the corpus exactly.
constexpr const char* kLiteral = "wayfinder";
constexpr const char* kReplacement = "portwarden";

void generate_corpus(const fs::path& project) {
  Clock::time_point start = Clock::now();
  run_bench_script("make_search_corpus.py", {project.string(), "--collections",
                                             std::to_string(kCollections), "--entries",
                                             std::to_string(kEntries)});
  uintmax_t bytes = 0;
  for (const auto& item : fs::recursive_directory_iterator(project / "src" / "content")) {
    if (item.is_regular_file()) bytes += item.file_size();
  }
  std::printf("corpus: %d entries in %d collections, %.1f MB, generated in %.1f s\n", kEntries,
              kCollections, bytes / 1e6, ms_since(start) / 1000);
}

using HitLine = std::pair<std::string, uint64_t>;  // path below src/content, line from 1

struct Search {
  const char* name;
  std::string query;
  bool case_sensitive;
  bool use_regex;
};

struct SearchFigures {
  double ours_ms = 0;
  double reference_ms = 0;
  Json hits;                  // ours, from the last run
  std::set<HitLine> ours;
  std::map<HitLine, uint64_t> ours_col;  // byte column of our match, from 1
  std::set<HitLine> reference;
};

// ripgrep's lines "<content>/<path>:<line>:<text>" as (path, line).
std::set<HitLine> parse_ripgrep(const std::string& output, const std::string& prefix) {
  std::set<HitLine> lines;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string_view line(output.data() + at, end - at);
    if (line.substr(0, prefix.size()) != prefix) fail("unexpected ripgrep line: " + std::string(line));
    line.remove_prefix(prefix.size());
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) fail("unexpected ripgrep line: " + std::string(line));
    lines.emplace(std::string(line.substr(0, colon)),
                  std::strtoull(std::string(line.substr(colon + 1, 20)).c_str(), nullptr, 10));
    at = end + 1;
  }
  return lines;
}

// Ours and ripgrep take turns, so a change in the machine's load hits both alike.
SearchFigures measure_search(tessaline::testing::RunningApp& app, const fs::path& project,
                             const Search& search) {
  const fs::path content = project / "src" / "content";
  const Json args{{"projectRoot", project.string()},
                  {"query", search.query},
                  {"caseSensitive", search.case_sensitive},
                  {"wholeWord", false},
                  {"useRegex", search.use_regex}};
  std::vector<std::string> rg = {"rg", "-n", "--no-heading", "--hidden", "--no-ignore"};
  for (const char* glob : {"*.md", "*.mdx", "*.MD", "*.MDX", "*.Md", "*.Mdx"}) {
    rg.insert(rg.end(), {"-g", glob});
  }
  if (!search.case_sensitive) rg.push_back("-i");
  if (!search.use_regex) rg.push_back("-F");
  rg.insert(rg.end(), {"-e", search.query, content.string()});

  SearchFigures figures;
  std::vector<double> ours;
  std::vector<double> reference;
  std::string output;
  for (int i = 0; i < kRuns + 1; ++i) {
    Clock::time_point start = Clock::now();
    tessaline::testing::HttpReply reply = app.call("project_search", args);
    if (i > 0) ours.push_back(ms_since(start));
    figures.hits = value_of("project_search", reply);

    start = Clock::now();
    output = run_or_fail(rg, true, {0, 1});
    if (i > 0) reference.push_back(ms_since(start));
  }
  figures.ours_ms = median(ours);
  figures.reference_ms = median(reference);
  for (const Json& hit : figures.hits) {
    HitLine line{hit["path"].get<std::string>(), hit["line"].get<uint64_t>()};
    figures.ours_col[line] = hit["col"].get<uint64_t>();
    figures.ours.insert(std::move(line));
  }
  if (figures.ours.size() != figures.hits.size()) fail("a line was reported twice");
  figures.reference = parse_ripgrep(output, content.string() + "/");
  return figures;
}

// Where the two answers differ: counts each way and a few examples with the line's text.
void report_differences(const SearchFigures& figures, const fs::path& content) {
  std::vector<HitLine> only_ours;
  std::vector<HitLine> only_reference;
  std::set_difference(figures.ours.begin(), figures.ours.end(), figures.reference.begin(),
                      figures.reference.end(), std::back_inserter(only_ours));
  std::set_difference(figures.reference.begin(), figures.reference.end(), figures.ours.begin(),
                      figures.ours.end(), std::back_inserter(only_reference));
  if (only_ours.empty() && only_reference.empty()) {
    std::printf("  same lines as ripgrep\n");
    return;
  }
  // Shows the text around our match where there is one, else the start of the line.
  auto show = [&](const char* label, const std::vector<HitLine>& lines) {
    if (lines.empty()) return;
    std::printf("  %zu lines %s, e.g.\n", lines.size(), label);
    for (size_t i = 0; i < std::min<size_t>(3, lines.size()); ++i) {
      std::string text = tessaline::testing::read_text(content / lines[i].first);
      size_t begin = 0;
      for (uint64_t n = 1; n < lines[i].second && begin != std::string::npos; ++n) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos) ++begin;
      }
      if (begin == std::string::npos) begin = text.size();
      std::string line = text.substr(begin, text.find('\n', begin) - begin);
      auto col = figures.ours_col.find(lines[i]);
      size_t from = col == figures.ours_col.end() || col->second <= 40 ? 0 : col->second - 1 - 40;
      size_t to = std::min(line.size(), from + 100);
      // Whole characters only.
      while (from > 0 && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80) --from;
      while (to < line.size() && (static_cast<unsigned char>(line[to]) & 0xC0) == 0x80) ++to;
      std::printf("    %s:%llu: %s%s%s\n", lines[i].first.c_str(),
                  static_cast<unsigned long long>(lines[i].second), from > 0 ? "..." : "",
                  line.substr(from, to - from).c_str(), to < line.size() ? "..." : "");
    }
  };
  show("only in ours", only_ours);
  show("only in ripgrep's", only_reference);
}

// Up to count distinct files of the hits, spread over the whole walk.
std::vector<std::string> files_of(const Json& hits, size_t count) {
  std::vector<std::string> files;
  for (const Json& hit : hits) {
    std::string path = hit["path"].get<std::string>();
    if (files.empty() || files.back() != path) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  if (files.size() < count) fail("only " + std::to_string(files.size()) + " files hold the literal");
  std::vector<std::string> picked;
  for (size_t i = 0; i < count; ++i) picked.push_back(files[i * files.size() / count]);
  return picked;
}

std::string read_all(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot read " + path.string());
  std::string text;
  char buffer[64 * 1024];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(fd);
  return text;
}

// The least a safe rewrite does: read, replace every occurrence, write a temporary file
// beside the target, fsync it, rename it over the target.
void bare_replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = read_all(file);
  std::string out;
  out.reserve(text.size() + 64);
  size_t copied = 0;
  for (size_t at; (at = text.find(from, copied)) != std::string::npos; copied = at + from.size()) {
    out.append(text, copied, at - copied);
    out += to;
  }
  if (copied == 0) fail("nothing to replace in " + file.string());
  out.append(text, copied, std::string::npos);
  fs::path temp = file;
  temp += ".bench-tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
    fail("bare write failed");
  }
}

struct ReplaceFigures {
  double ours_ms = 0;
  double reference_ms = 0;
};

// Ours replaces the literal in the files, the bare rewrite puts it back in the same files:
// the same number of replacements each way, and the corpus ends as it began.
ReplaceFigures measure_replace(tessaline::testing::RunningApp& app, const fs::path& project,
                               const std::vector<std::string>& files) {
  const fs::path content = project / "src" / "content";
  const Json args{{"projectRoot", project.string()},
                  {"query", kLiteral},
                  {"replacement", kReplacement},
                  {"caseSensitive", true},
                  {"wholeWord", false},
                  {"useRegex", false},
                  {"paths", files}};
  std::vector<double> ours;
  std::vector<double> reference;
  for (int round = 0; round < kReplaceRounds; ++round) {
    Clock::time_point start = Clock::now();
    tessaline::testing::HttpReply reply = app.call("project_replace_in_files", args);
    ours.push_back(ms_since(start));
    Json changed = value_of("project_replace_in_files", reply);
    if (changed.size() != files.size()) {
      fail("replace changed " + std::to_string(changed.size()) + " of " + std::to_string(files.size()) + " files");
    }

    start = Clock::now();
    for (const std::string& file : files) bare_replace(content / file, kReplacement, kLiteral);
    reference.push_back(ms_since(start));
  }
  return {median(ours), median(reference)};
}


}  // namespace

int main() try {
  tessaline::testing::TempDir project;
  generate_corpus(project.path());
  const fs::path content = project.path() / "src" / "content";
  std::string rg_version = run_or_fail({"rg", "--version"}, true);
  rg_version = rg_version.substr(0, rg_version.find('\n'));

  tessaline::testing::RunningApp app;
  const Search searches[] = {
      {"literal", kLiteral, true, false},
      {"literal, any case", "MariGold", false, false},
      {"regex", R"(\b20\d\d-\d\d-\d\d\b)", true, true},
  };
  std::vector<SearchFigures> figures;
  for (const Search& search : searches) figures.push_back(measure_search(app, project.path(), search));
  std::vector<std::string> files = files_of(figures[0].hits, kReplaceFiles);
  ReplaceFigures replace = measure_replace(app, project.path(), files);

  std::printf("project_search, median of %d runs after 1 warm-up, bridge round trip included\n", kRuns);
  std::printf("(reference: %s -n --no-heading --hidden --no-ignore -g '*.md' -g '*.mdx' ... "
              "[-i] [-F], output read and discarded, process start included)\n",
              rg_version.c_str());
  for (size_t i = 0; i < figures.size(); ++i) {
    std::string what = std::string("search ") + searches[i].name;
    print_row(what.c_str(), figures[i].ours_ms, figures[i].reference_ms, "ms");
  }
  for (size_t i = 0; i < figures.size(); ++i) {
    std::string what = std::string("hits ") + searches[i].name;
    std::printf("%-28s %12zu lines    ripgrep   %12zu lines    query %s\n", what.c_str(),
                figures[i].ours.size(), figures[i].reference.size(), searches[i].query.c_str());
    report_differences(figures[i], content);
  }
  std::printf("project_replace_in_files of '%s' in %zu files, one call, median of %d rounds\n",
              kLiteral, files.size(), kReplaceRounds);
  std::printf("(reference: the same files read + replace-all + write temp + fsync + rename, "
              "in process)\n");
  print_row("replace in 1,000 files", replace.ours_ms, replace.reference_ms, "ms");
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "search_bench: %s\n", error.what());
  return 1;
}
