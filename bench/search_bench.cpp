// Project search and replace in files over generated sites through the real binary, beside
// ripgrep searching the same tree and a bare durable rewrite of the same files: a mostly ASCII
// site and a mostly non-ASCII one of 10,000 entries (about 100 MB), then sites of 1,000 and
// 50,000 entries for how the time grows. Each tree is deleted once measured.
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
#include <sys/stat.h>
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

// Runs the same searches through the app and through ripgrep on generated trees, then a replace
// through the app against a plain in-process rewrite. measure_tree takes one tree through all its
// steps: generation, searches, the replace on files picked from the first search's hits, and the
// printed rows. main keeps the figures of each tree, so that the ASCII ones can be compared by
// size at the end. Besides timing, the two searches' line sets are compared, and differences are
// printed rather than treated as failures.
constexpr int kEntriesPerCollection = 200;
// Replace rewrites a tenth of a tree's files.
constexpr int kReplaceShare = 10;
// The generator plants the first word; the second appears nowhere else, so replacing it back
// restores the corpus exactly.
constexpr const char* kLiteral = "wayfinder";
constexpr const char* kReplacement = "portwarden";

// One generated site: its size, and how many runs its measurements take (fewer on the
// largest, to keep the whole benchmark within a few minutes).
struct Tree {
  // Also decides which trees enter the growth tables, where it is compared with "ASCII".
  const char* kind;  // "ASCII" or "non-ASCII"
  int entries;
  double foreign_share;  // of prose in other scripts, for make_search_corpus.py
  int search_runs;       // after one warm-up run
  int replace_rounds;     // none: replace is not measured on this tree
};

// Counted by reading the generated tree back. The byte counts cover each regular file under
// src/content, while markdown_files counts only .md and .mdx; both serve as divisors in the growth
// table.
struct Corpus {
  uintmax_t bytes = 0;
  uintmax_t non_ascii_bytes = 0;
  size_t markdown_files = 0;
};

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// 50000 has three left at i = 2 and gives 50,000. The i > 0 test keeps 100000 from starting with a
// comma.
std::string with_commas(uintmax_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

Corpus generate_corpus(const fs::path& project, const Tree& tree) {
  Clock::time_point start = Clock::now();
  // 10,000 entries make 50 collections and 1,000 make 5, which is also the lower limit.
  int collections = std::max(5, tree.entries / kEntriesPerCollection);
  char share[32];
  std::snprintf(share, sizeof share, "%.2f", tree.foreign_share);
  run_bench_script("make_search_corpus.py",
                   {project.string(), "--collections", std::to_string(collections), "--entries",
                    std::to_string(tree.entries), "--foreign-share", share});
  // Taken before the tree is read back, so that the counting is not part of the generation time.
  double generated_s = ms_since(start) / 1000;
  Corpus corpus;
  for (const auto& item : fs::recursive_directory_iterator(project / "src" / "content")) {
    if (!item.is_regular_file()) continue;
    std::string text = tessaline::testing::read_text(item.path());
    corpus.bytes += text.size();
    // In UTF-8 each byte of a character outside ASCII is 0x80 or above, so this counts bytes, not
    // characters: "é" adds 2.
    for (unsigned char c : text) corpus.non_ascii_bytes += c >= 0x80;
    std::string extension = item.path().extension().string();
    // Lower-cased so that .MD and .Mdx files count too, as they do for the searches' globs.
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    corpus.markdown_files += extension == ".md" || extension == ".mdx";
  }
  std::printf("\n%s tree: %s entries in %d collections, %.1f MB, %.0f%% of bytes outside ASCII, "
              "generated in %.1f s\n",
              tree.kind, with_commas(tree.entries).c_str(), collections, corpus.bytes / 1e6,
              100.0 * corpus.non_ascii_bytes / corpus.bytes, generated_s);
  return corpus;
}

using HitLine = std::pair<std::string, uint64_t>;  // path below src/content, line from 1

// One query with the options that both sides get; the name labels the printed rows.
struct Search {
  const char* name;
  std::string query;
  bool case_sensitive;
  bool use_regex;
};

// The medians of one search and both answers as ordered sets, which report_differences relies on
// when it subtracts one from the other.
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
    // Output that does not end in a newline still yields its last line.
    if (end == std::string::npos) end = output.size();
    std::string_view line(output.data() + at, end - at);
    if (line.substr(0, prefix.size()) != prefix) fail("unexpected ripgrep line: " + std::string(line));
    line.remove_prefix(prefix.size());
    // The first colon after the prefix ends the path, so a path must not contain one; the text
    // may. "blog/a.md:12:at 10:30" gives ("blog/a.md", 12).
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) fail("unexpected ripgrep line: " + std::string(line));
    // The number ends where strtoull meets the next colon. Twenty characters are enough for the
    // largest 64-bit value.
    lines.emplace(std::string(line.substr(0, colon)),
                  std::strtoull(std::string(line.substr(colon + 1, 20)).c_str(), nullptr, 10));
    at = end + 1;
  }
  return lines;
}

// Ours and ripgrep take turns, so a change in the machine's load hits both alike.
SearchFigures measure_search(tessaline::testing::RunningApp& app, const fs::path& project,
                             const Search& search, int runs) {
  const fs::path content = project / "src" / "content";
  const Json args{{"projectRoot", project.string()},
                  {"query", search.query},
                  {"caseSensitive", search.case_sensitive},
                  {"wholeWord", false},
                  {"useRegex", search.use_regex}};
  // By default ripgrep skips hidden and ignored files; these flags make it search them too.
  // --no-heading puts the path on each line, as parse_ripgrep expects.
  std::vector<std::string> rg = {"rg", "-n", "--no-heading", "--hidden", "--no-ignore"};
  // Globs are case-sensitive, so the spellings of the extension are listed one by one.
  for (const char* glob : {"*.md", "*.mdx", "*.MD", "*.MDX", "*.Md", "*.Mdx"}) {
    rg.insert(rg.end(), {"-g", glob});
  }
  if (!search.case_sensitive) rg.push_back("-i");
  // Without -F ripgrep would read the query as a regular expression.
  if (!search.use_regex) rg.push_back("-F");
  // -e marks the next argument as the pattern, even if it begins with a dash.
  rg.insert(rg.end(), {"-e", search.query, content.string()});

  SearchFigures figures;
  std::vector<double> ours;
  std::vector<double> reference;
  std::string output;
  // Run 0 is the warm-up: it is carried out and its answer checked, but its times are not kept.
  for (int i = 0; i < runs + 1; ++i) {
    Clock::time_point start = Clock::now();
    tessaline::testing::HttpReply reply = app.call("project_search", args);
    if (i > 0) ours.push_back(ms_since(start));
    figures.hits = value_of("project_search", reply);

    start = Clock::now();
    // ripgrep exits with 1 when nothing matches, which is a valid answer here.
    output = run_or_fail(rg, true, {0, 1});
    if (i > 0) reference.push_back(ms_since(start));
  }
  figures.ours_ms = median(ours);
  figures.reference_ms = median(reference);
  for (const Json& hit : figures.hits) {
    HitLine line{hit["path"].get<std::string>(), hit["line"].get<uint64_t>()};
    // Must come before the insert below, which moves the path out of the key.
    figures.ours_col[line] = hit["col"].get<uint64_t>();
    figures.ours.insert(std::move(line));
  }
  // Hits are expected once per line however many matches it holds. A repeated line collapses in
  // the set and leaves it smaller than the list.
  if (figures.ours.size() != figures.hits.size()) fail("a line was reported twice");
  // With the slash in the prefix, the paths left over are relative to src/content, the form our
  // hits use.
  figures.reference = parse_ripgrep(output, content.string() + "/");
  return figures;
}

// Where the two answers differ: counts each way and a few examples with the line's text.
void report_differences(const SearchFigures& figures, const fs::path& content) {
  std::vector<HitLine> only_ours;
  std::vector<HitLine> only_reference;
  // set_difference gives what the first range has and the second lacks, so it takes a call in each
  // direction.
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
      // Columns count from 1, so a match at column 100 has index 99 and the excerpt starts at 59,
      // 40 bytes before it. Up to column 40, or with no column of ours, it starts at the line's
      // beginning.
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
    // Drops repeats that follow each other, which keeps the list short; the sort and unique below
    // remove the rest.
    if (files.empty() || files.back() != path) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  if (files.size() < count) fail("only " + std::to_string(files.size()) + " files hold the literal");
  std::vector<std::string> picked;
  // Steps evenly through the sorted paths: 1,000 picks from 1,500 files take 0, 1, 3, 4, 6 and so
  // on. The size check above ensures that no index comes up twice.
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

// What a durable replace must do at least, per file: read, replace every occurrence, keep the
// old text as one history version (a new file in a folder of the entry's own, written and
// fsynced), write a temporary file beside the target, fsync it, rename it over the target;
// then one fsync per folder touched.
class BareReplace {
 public:
  // Creates the history root here, before the caller starts its clock.
  explicit BareReplace(fs::path history) : history_(std::move(history)) {
    fs::create_directories(history_);
  }

  // Does all the work for one file except the folder fsyncs, which it leaves in touched_ for
  // sync_folders. The old text reaches the disk before the target is replaced.
  void rewrite(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = read_all(file);
    std::string out;
    // Putting wayfinder back for portwarden saves a byte per match, so this one allocation holds
    // the whole result.
    out.reserve(text.size() + 64);
    size_t copied = 0;
    // copied is the end of the last match. For "a portwarden b" the match is at 2: "a " and the
    // new word are appended, copied becomes 12, and " b" follows after the loop.
    for (size_t at; (at = text.find(from, copied)) != std::string::npos; copied = at + from.size()) {
      out.append(text, copied, at - copied);
      out += to;
    }
    // A match moves copied past at least one character, so zero means that none was found.
    if (copied == 0) fail("nothing to replace in " + file.string());
    out.append(text, copied, std::string::npos);

    char folder_name[32];
    // The hash of the path as 16 hex digits. It is the same in each round, so a file's versions
    // gather in one folder.
    std::snprintf(folder_name, sizeof folder_name, "%016zx", std::hash<std::string>()(file.string()));
    fs::path folder = history_ / folder_name;
    // mkdir succeeds only the first time a file is seen. Only then does the history root gain an
    // entry that needs an fsync; in later rounds the folder is already there.
    if (::mkdir(folder.c_str(), 0777) == 0) touched_.insert(history_);
    touched_.insert(folder);
    // O_EXCL makes the write fail rather than replace an existing version.
    write_new(folder / (std::to_string(++versions_) + ".md"), text, O_EXCL);

    // Beside the target, as rename works only within one file system.
    fs::path temp = file;
    temp += ".bench-tmp";
    write_new(temp, out, O_TRUNC);
    if (::rename(temp.c_str(), file.c_str()) != 0) fail("bare rename failed");
    touched_.insert(file.parent_path());
  }

  // The folders' fsyncs, once every file is rewritten.
  void sync_folders() {
    // touched_ is a set, so a folder that holds forty of the files is synced once.
    for (const fs::path& folder : touched_) {
      int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0) fail("bare folder fsync failed");
    }
    // The next round collects its own folders afresh.
    touched_.clear();
  }

 private:
  // mode is O_EXCL for a new history version or O_TRUNC for the temporary file. A short write
  // counts as a failure, and so does an error from fsync or close.
  static void write_new(const fs::path& path, const std::string& data, int mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0) {
      fail("bare write failed: " + path.string());
    }
  }

  fs::path history_;
  std::set<fs::path> touched_;
  // Runs on across files and rounds, so no two versions written by this object share a name.
  uint64_t versions_ = 0;
};

struct ReplaceFigures {
  double ours_ms = 0;
  double reference_ms = 0;
};

// Ours replaces the literal in the files, the bare rewrite puts it back in the same files:
// the same number of replacements each way, and the corpus ends as it began.
ReplaceFigures measure_replace(tessaline::testing::RunningApp& app, const fs::path& project,
                               const std::vector<std::string>& files, int rounds) {
  const fs::path content = project / "src" / "content";
  const Json args{{"projectRoot", project.string()},
                  {"query", kLiteral},
                  {"replacement", kReplacement},
                  {"caseSensitive", true},
                  {"wholeWord", false},
                  {"useRegex", false},
                  {"paths", files}};
  // Inside the project but outside src/content, so the versions kept here stay out of the tree
  // that ripgrep searches.
  BareReplace bare(project / "bench-history");
  std::vector<double> ours;
  std::vector<double> reference;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    tessaline::testing::HttpReply reply = app.call("project_replace_in_files", args);
    // Read before the answer is parsed, so the time covers the call alone.
    ours.push_back(ms_since(start));
    Json changed = value_of("project_replace_in_files", reply);
    // The bare rewrite fails on a file without the replacement word, so a file the app left out is
    // reported here first.
    if (changed.size() != files.size()) {
      fail("replace changed " + std::to_string(changed.size()) + " of " + std::to_string(files.size()) + " files");
    }

    start = Clock::now();
    for (const std::string& file : files) bare.rewrite(content / file, kReplacement, kLiteral);
    // Part of the timed work: the rewrite is durable only once the folders are synced.
    bare.sync_folders();
    reference.push_back(ms_since(start));
  }
  return {median(ours), median(reference)};
}


// The literal has to stay first, because measure_tree picks the files to replace in from the hits
// of search 0. The second query is in mixed case to exercise matching in any case, and the third
// finds dates such as 2024-06-07.
const Search kSearches[] = {
    {"literal", kLiteral, true, false},
    {"literal, any case", "MariGold", false, false},
    {"regex", R"(\b20\d\d-\d\d-\d\d\b)", true, true},
};
constexpr size_t kSearchCount = std::size(kSearches);

// Holds copies of all that the growth tables need, as the tree itself is gone by then.
struct TreeFigures {
  Tree tree;
  Corpus corpus;
  SearchFigures searches[kSearchCount];
  size_t replaced_files = 0;
  ReplaceFigures replace;
};

// Generates the tree, measures every search and the replace on it, prints its rows, and
// deletes it.
TreeFigures measure_tree(tessaline::testing::RunningApp& app, const Tree& tree) {
  tessaline::testing::TempDir project;
  // The corpus is generated within this initialiser, before any search runs.
  TreeFigures figures{tree, generate_corpus(project.path(), tree), {}, 0, {}};
  const fs::path content = project.path() / "src" / "content";
  for (size_t i = 0; i < kSearchCount; ++i) {
    figures.searches[i] = measure_search(app, project.path(), kSearches[i], tree.search_runs);
  }
  std::vector<std::string> files;
  if (tree.replace_rounds > 0) {
    // On a tree of 10,000 entries this asks for 1,000 files, and fails if fewer hold the literal.
    files = files_of(figures.searches[0].hits, tree.entries / kReplaceShare);
    figures.replaced_files = files.size();
    figures.replace = measure_replace(app, project.path(), files, tree.replace_rounds);
  }

  std::printf("project_search, median of %d runs after 1 warm-up, bridge round trip included\n",
              tree.search_runs);
  for (size_t i = 0; i < kSearchCount; ++i) {
    std::string what = std::string("search ") + kSearches[i].name;
    print_row(what.c_str(), figures.searches[i].ours_ms, figures.searches[i].reference_ms, "ms");
  }
  for (size_t i = 0; i < kSearchCount; ++i) {
    std::string what = std::string("hits ") + kSearches[i].name;
    // The counts are distinct lines, not matches: a line with two matches counts once.
    std::printf("%-28s %12zu lines    ripgrep   %12zu lines    query %s\n", what.c_str(),
                figures.searches[i].ours.size(), figures.searches[i].reference.size(),
                kSearches[i].query.c_str());
    // Reads its example lines from the files, so it has to run while the tree exists. The replace
    // rounds above have put the literal back by now.
    report_differences(figures.searches[i], content);
  }
  if (tree.replace_rounds > 0) {
    std::string what = "replace in " + with_commas(files.size()) + " files";
    std::printf("project_replace_in_files of '%s', one call, median of %d rounds\n", kLiteral,
                tree.replace_rounds);
    print_row(what.c_str(), figures.replace.ours_ms, figures.replace.reference_ms, "ms");
  }
  // Output to a pipe or file is buffered; flushing shows this tree's rows before the next one is
  // generated.
  std::fflush(stdout);
  return figures;
}

}  // namespace

int main() try {
  // Only the first line of the version text is printed.
  std::string rg_version = run_or_fail({"rg", "--version"}, true);
  rg_version = rg_version.substr(0, rg_version.find('\n'));
  std::printf("search reference: %s -n --no-heading --hidden --no-ignore -g '*.md' -g '*.mdx' ... "
              "[-i] [-F], output read and discarded, process start included; ours and ripgrep "
              "take turns\n",
              rg_version.c_str());
  std::printf("replace reference: the same files read + replace-all + one history version each "
              "(new file in a folder per entry, written and fsynced) + temp file write + fsync + "
              "rename, then one fsync per folder touched, in process\n");

  // One app serves all the trees, so its start is in none of the timings.
  tessaline::testing::RunningApp app;
  // The non-ASCII tree has no replace rounds, and the largest has one round and three search runs.
  const Tree trees[] = {
      {"ASCII", 10000, 0.2, 7, 3},
      {"non-ASCII", 10000, 0.8, 7, 0},
      {"ASCII", 1000, 0.2, 7, 3},
      {"ASCII", 50000, 0.2, 3, 1},
  };
  // Filled completely before growth takes pointers into it, as a later push_back could move the
  // elements.
  std::vector<TreeFigures> measured;
  for (const Tree& tree : trees) measured.push_back(measure_tree(app, tree));

  // Growth: the ASCII trees by size.
  std::vector<const TreeFigures*> growth;
  for (const TreeFigures& figures : measured) {
    // kind is a C string; wrapping it compares the text instead of the pointers.
    if (std::string(figures.tree.kind) == "ASCII") growth.push_back(&figures);
  }
  // The trees were measured as 10,000, 1,000 and 50,000; the tables list them from smallest to
  // largest.
  std::sort(growth.begin(), growth.end(),
            [](const TreeFigures* a, const TreeFigures* b) { return a->tree.entries < b->tree.entries; });
  std::printf("\ngrowth: search time per MB and per Markdown file, ASCII trees (ratio: ours / ripgrep)\n");
  for (const TreeFigures* figures : growth) {
    // Megabytes of a million bytes, over all regular files under src/content.
    double mb = figures->corpus.bytes / 1e6;
    double files = static_cast<double>(figures->corpus.markdown_files);
    for (size_t i = 0; i < kSearchCount; ++i) {
      const SearchFigures& search = figures->searches[i];
      // A ratio below 1 means ours was faster: 50 ms against 100 ms prints 0.50.
      std::printf("%6s entries %-18s %7.2f ms/MB %7.4f ms/file   ripgrep %7.2f ms/MB %7.4f ms/file   "
                  "ratio %.2f\n",
                  with_commas(figures->tree.entries).c_str(), kSearches[i].name, search.ours_ms / mb,
                  search.ours_ms / files, search.reference_ms / mb, search.reference_ms / files,
                  search.ours_ms / search.reference_ms);
    }
  }
  std::printf("growth: replace time per file changed, a tenth of each ASCII tree's files\n");
  for (const TreeFigures* figures : growth) {
    std::string what = with_commas(figures->tree.entries) + " entries (" +
                       with_commas(figures->replaced_files) + " files)";
    // Relies on each ASCII tree having replace rounds, which keeps replaced_files above zero; a
    // tree added without them would need to be left out here.
    print_row(what.c_str(), figures->replace.ours_ms / figures->replaced_files,
              figures->replace.reference_ms / figures->replaced_files, "ms/file");
  }
  return 0;
} catch (const std::exception& error) {
  // An exception from any step ends the run with its message on stderr and exit status 1, after
  // the rows already printed.
  std::fprintf(stderr, "search_bench: %s\n", error.what());
  return 1;
}
