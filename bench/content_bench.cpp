// Listing and saving entries of large generated sites through the real binary, beside what
// the same machine does without it: find(1) walking the same folders, and a bare atomic write of
// the same bytes in the same folder. The listing is measured on the content corpus at 1,000,
// 10,000 and 50,000 entries (50 collections, small entries, two levels of folders) and on the
// search benchmark's corpus (10,000 large entries, deeper folders, mostly non-ASCII prose).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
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
using tessaline::bench::ms_since;
using tessaline::bench::print_row;
using tessaline::Json;

constexpr int kCollections = 50;
constexpr int kListCalls = 20;
constexpr int kSaves = 200;

struct Spread {
  double min = 0;
  double p50 = 0;
  double p90 = 0;
};

Spread spread_of(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return {samples.front(), samples[samples.size() / 2], samples[samples.size() * 9 / 10]};
}

// A generated project: where it is and how many entries it holds.
struct Corpus {
  std::string label;
  fs::path project;
  int entries = 0;
};

void generate_content_corpus(const Corpus& corpus) {
  Clock::time_point start = Clock::now();
  run_bench_script("make_content_corpus.py",
                   {corpus.project.string(), "--collections", std::to_string(kCollections),
                    "--entries-per-collection", std::to_string(corpus.entries / kCollections)});
  std::printf("%s: %d entries in %d collections, generated in %.1f s\n", corpus.label.c_str(),
              corpus.entries, kCollections, ms_since(start) / 1000);
}

// The search benchmark's generator, as it is; with mostly non-ASCII prose where it offers that.
void generate_search_corpus(const Corpus& corpus) {
  Clock::time_point start = Clock::now();
  std::vector<std::string> args = {corpus.project.string(), "--collections",
                                   std::to_string(kCollections), "--entries",
                                   std::to_string(corpus.entries)};
  // Found as run_bench_script finds it: beside this file, else from the repository root.
  fs::path script = fs::path(__FILE__).parent_path() / "make_search_corpus.py";
  if (!fs::exists(script)) script = fs::path("bench") / "make_search_corpus.py";
  std::string help = run_or_fail({"python3", script.string(), "--help"}, true);
  const bool foreign = help.find("--foreign-share") != std::string::npos;
  if (foreign) args.insert(args.end(), {"--foreign-share", "0.8"});
  run_bench_script("make_search_corpus.py", args);
  std::printf("%s: %d entries in %d collections%s, generated in %.1f s\n", corpus.label.c_str(),
              corpus.entries, kCollections,
              foreign ? ", --foreign-share 0.8" : " (no --foreign-share option yet)",
              ms_since(start) / 1000);
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct Listed {
  std::string first_entry;
  size_t lowercase_md = 0;  // the entries find -name '*.md' -o -name '*.mdx' also lists
};

// Checks the listing is complete; answers its first entry and what find should count.
Listed check_listing(const Json& listed, int entries) {
  Listed figures;
  size_t files = 0;
  for (const Json& collection : listed) {
    for (const Json& file : collection["files"]) {
      const std::string path = file["path"].get<std::string>();
      figures.lowercase_md += ends_with(path, ".md") || ends_with(path, ".mdx");
      ++files;
    }
  }
  if (listed.size() != kCollections || files != static_cast<size_t>(entries)) {
    fail("listing has " + std::to_string(files) + " files in " + std::to_string(listed.size()) +
         " collections");
  }
  figures.first_entry = listed[0]["files"][0]["path"].get<std::string>();
  return figures;
}

struct ListFigures {
  Spread ours;
  Spread reference;
  std::string first_entry;
};

// Ours and find take turns, so a change in the machine's load hits both alike.
ListFigures measure_list(tessaline::testing::RunningApp& app, const Corpus& corpus) {
  ListFigures figures;
  const Json args{{"projectRoot", corpus.project.string()}};
  const std::vector<std::string> find = {
      "find", (corpus.project / "src" / "content").string(), "-name", "*.md", "-o", "-name", "*.mdx"};
  std::vector<double> ours;
  std::vector<double> reference;
  for (int i = 0; i < kListCalls + 2; ++i) {  // the first two warm up
    Clock::time_point start = Clock::now();
    tessaline::testing::HttpReply reply = app.call("list_content_entries", args);
    if (i >= 2) ours.push_back(ms_since(start));
    Listed listed = check_listing(value_of("list_content_entries", reply), corpus.entries);
    figures.first_entry = listed.first_entry;

    start = Clock::now();
    std::string output = run_or_fail(find, true);
    if (i >= 2) reference.push_back(ms_since(start));
    if (static_cast<size_t>(std::count(output.begin(), output.end(), '\n')) != listed.lowercase_md) {
      fail("find did not list every entry");
    }
  }
  figures.ours = spread_of(ours);
  figures.reference = spread_of(reference);
  return figures;
}

void print_list_rows(const Corpus& corpus, const ListFigures& list) {
  std::printf("list_content_entries on %s, %d entries, %d calls after 2 warm-up calls\n",
              corpus.label.c_str(), corpus.entries, kListCalls);
  print_row("list p50", list.ours.p50, list.reference.p50, "ms");
  print_row("list p90", list.ours.p90, list.reference.p90, "ms");
  print_row("list min", list.ours.min, list.reference.min, "ms");
}

// A long entry of about 20 KB, plain LF text so the save writes it back unchanged.
std::string long_entry() {
  std::string text = "---\ntitle: \"A long entry\"\ndate: 2024-06-07\ntags: [bench, long]\n---\n\n";
  for (int paragraph = 0; text.size() < 20 * 1024; ++paragraph) {
    text += "## Part of the story " + std::to_string(paragraph) + "\n\n";
    for (int line = 0; line < 6; ++line) {
      text +=
          "The editor keeps every earlier version of this entry while it is being written, "
          "so a slip can always be undone. ";
    }
    text += "\n\n";
  }
  return text;
}

// The least a durable replacement does: the bytes to a temporary file, fsync, rename over the
// target, fsync of the folder so the rename survives a power cut.
void write_file_atomically(const fs::path& temp, const fs::path& target, const std::string& bytes) {
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
    fail("bare write failed");
  }
  int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::fsync(folder) != 0 || ::close(folder) != 0) fail("folder fsync failed");
}

struct WriteFigures {
  Spread ours;
  Spread reference;
};

// Saves as the page makes them: on one kept-alive connection, each sent with the stamp the
// one before brought back (so the stamp check runs), the body encoded before the clock starts.
WriteFigures measure_write(tessaline::testing::RunningApp& app, const fs::path& project,
                           const std::string& relative_path) {
  const std::string content = long_entry();
  const fs::path target = project / "src" / "content" / relative_path;
  httplib::Client client("127.0.0.1", app.port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  const httplib::Headers headers{{"X-Tessaline-Token", app.token()},
                                 {"Host", "127.0.0.1:" + std::to_string(app.port())}};
  Json stamp = nullptr;
  // The reference writes in the same folder, so the same file system; saves and bare writes
  // take turns, as fsync times drift a lot on shared disks.
  const fs::path folder = target.parent_path();
  std::vector<double> ours;
  std::vector<double> reference;
  for (int i = 0; i < kSaves; ++i) {
    const std::string body = tessaline::to_json_text(Json{{"projectRoot", project.string()},
                                                          {"relativePath", relative_path},
                                                          {"content", content},
                                                          {"expectedMtimeMs", stamp}});
    Clock::time_point start = Clock::now();
    httplib::Result reply = client.Post("/ipc/write_content_file", headers, body, "application/json");
    ours.push_back(ms_since(start) * 1000);
    if (!reply) fail("write_content_file: no answer");
    Json saved = value_of("write_content_file", {reply->status, reply->body});
    if (saved.value("ok", false) != true) fail("save refused: " + saved.dump());
    stamp = saved["mtimeMs"];

    start = Clock::now();
    write_file_atomically(folder / ".bench-reference.tmp", folder / "bench-reference.txt", content);
    reference.push_back(ms_since(start) * 1000);
  }
  if (tessaline::testing::read_text(target) != content) {
    fail("saved entry differs from what was sent");
  }
  // Each save kept the previous text; only the newest 20 may remain, beside the index.
  size_t history_files = 0;
  for (const auto& item : fs::recursive_directory_iterator(project / ".tessaline" / "history")) {
    history_files += item.is_regular_file();
  }
  if (history_files != 20 + 1) fail("history holds " + std::to_string(history_files) + " files");
  return {spread_of(ours), spread_of(reference)};
}


// The server of the same build as this program (build/bin beside build/bench), so the bench
// runs from any folder; TESSALINE_BIN still wins.
void use_binary_of_this_build() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  fs::path binary = self.parent_path().parent_path() / "bin" / "tessaline";
  if (!error && fs::exists(binary)) ::setenv("TESSALINE_BIN", binary.c_str(), 0);
}

void print_write_rows(const WriteFigures& write) {
  std::printf("write_content_file of a 20 KB entry over an existing one, %d saves, each with the stamp "
              "the one before brought back, on one kept-alive connection\n", kSaves);
  std::printf("(reference: write + fsync + close + rename of the same bytes in the same folder, "
              "then fsync of the folder)\n");
  print_row("save p50", write.ours.p50, write.reference.p50, "us");
  print_row("save p90", write.ours.p90, write.reference.p90, "us");
  print_row("save min", write.ours.min, write.reference.min, "us");
}

// "content_bench save" measures only the save, on a small corpus: the quick loop while working
// on the write path. Small, as removing a large corpus slows file creation for a minute
// after on some file systems, and so the runs that follow.
int save_only() {
  tessaline::testing::TempDir folder;
  const Corpus small{"content corpus", folder.path(), 100};
  generate_content_corpus(small);
  tessaline::testing::RunningApp app;
  ListFigures list = measure_list(app, small);
  print_write_rows(measure_write(app, small.project, list.first_entry));
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  use_binary_of_this_build();
  if (argc > 1 && std::string_view(argv[1]) == "save") return save_only();
  std::vector<tessaline::testing::TempDir> folders(4);
  const Corpus small{"content corpus", folders[0].path(), 1000};
  const Corpus content{"content corpus", folders[1].path(), 10000};
  const Corpus large{"content corpus", folders[2].path(), 50000};
  const Corpus search{"search corpus", folders[3].path(), 10000};
  for (const Corpus* corpus : {&small, &content, &large}) generate_content_corpus(*corpus);
  generate_search_corpus(search);
  tessaline::testing::RunningApp app;

  std::vector<std::pair<const Corpus*, ListFigures>> lists;
  for (const Corpus* corpus : {&content, &search, &small, &large}) {
    lists.emplace_back(corpus, measure_list(app, *corpus));
  }
  WriteFigures write = measure_write(app, content.project, lists[0].second.first_entry);

  std::printf(
      "(reference: find src/content -name '*.md' -o -name '*.mdx', process start included)\n");
  for (const auto& [corpus, list] : lists) print_list_rows(*corpus, list);
  std::printf("listing growth, p50 per file (us per file = ms per 1,000 entries), content corpus\n");
  for (const Corpus* size : {&small, &content, &large}) {
    auto [corpus, list] = *std::find_if(lists.begin(), lists.end(),
                                         [size](const auto& measured) { return measured.first == size; });
    const std::string label = "per file, " + std::to_string(corpus->entries) + " entries";
    print_row(label.c_str(), list.ours.p50 * 1000 / corpus->entries,
              list.reference.p50 * 1000 / corpus->entries, "us");
  }
  print_write_rows(write);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "content_bench: %s\n", error.what());
  return 1;
}
