#include "core/git/git.h"

#include <filesystem>

#include "core/support/child_process.h"
#include "core/support/file_io.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

constexpr char kGitMissing[] =
    "Git is not installed or not found on this system. Install Git and try again.";

// Lines of output that was trimmed as a whole, so the first one has lost its leading space.
std::vector<std::string> porcelain_lines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

GitCommitPushResult commit_outcome(bool committed, std::string message, std::string error) {
  return {committed, false, std::move(message), std::move(error)};
}

}  // namespace

std::optional<std::string> locate_git_binary(const std::vector<std::string>& fallback_dirs) {
  Result<ProcessOutput> which = run_process({{"which", "git"}});
  if (which.ok() && which.value().succeeded()) {
    std::string text = to_valid_utf8(which.value().stdout_text);
    std::string path = trim_whitespace(std::string_view(text).substr(0, text.find('\n')));
    if (!path.empty()) return path;
  }
  for (const std::string& dir : fallback_dirs) {
    fs::path candidate = fs::path(dir) / "git";
    if (regular_file_exists(candidate)) return candidate.string();
  }
  return std::nullopt;
}

const std::optional<std::string>& find_git_binary() {
  static const std::optional<std::string> git = locate_git_binary();
  return git;
}

Result<std::string> run_git(const std::optional<std::string>& git, const std::string& folder,
                            std::vector<std::string> args) {
  if (!git) return Result<std::string>::Error(kGitMissing);
  ProcessSpec spec;
  spec.argv.reserve(args.size() + 3);
  spec.argv.push_back(*git);
  // A project folder may come from anyone; its configuration must not name a program to start:
  // no file-system monitor, no ext:: transport (a remote address that is a command line).
  for (const char* setting : {"core.fsmonitor=false", "protocol.ext.allow=never"}) {
    spec.argv.push_back("-c");
    spec.argv.push_back(setting);
  }
  for (std::string& arg : args) spec.argv.push_back(std::move(arg));
  spec.working_dir = folder;
  Result<ProcessOutput> run = run_process(std::move(spec));
  if (!run.ok()) return Result<std::string>::Error("Failed to run git: " + run.error());
  std::string out = trim_whitespace(to_valid_utf8(run.value().stdout_text));
  if (run.value().succeeded()) return Result<std::string>::Ok(std::move(out));
  std::string err = trim_whitespace(to_valid_utf8(run.value().stderr_text));
  return Result<std::string>::Error(err.empty() ? std::move(out) : std::move(err));
}

// Settings that switch off every filter driver the repository's own configuration names, so
// that looking at its status (which opening a project does) runs none of their programs. The
// user's global drivers (Git LFS, say) are not touched.
std::vector<std::string> without_local_filters(const std::optional<std::string>& git,
                                               const std::string& root) {
  std::vector<std::string> settings;
  Result<std::string> keys =
      run_git(git, root, {"config", "--local", "--name-only", "--get-regexp", "^filter\\."});
  if (!keys.ok()) return settings;
  for (const std::string& key : porcelain_lines(keys.value())) {
    size_t first = key.find('.');
    size_t last = key.rfind('.');
    if (first == last) continue;
    std::string driver = "filter." + key.substr(first + 1, last - first - 1);
    for (const char* part : {".clean=", ".smudge=", ".process=", ".required=false"}) {
      settings.push_back("-c");
      settings.push_back(driver + part);
    }
  }
  return settings;
}

GitRepoStatus git_repo_status_with(const std::optional<std::string>& git,
                                   std::string_view project_root) {
  GitRepoStatus status;
  if (!git) return status;
  status.git_installed = true;
  const std::string root = trim_whitespace(project_root);
  Result<std::string> inside = run_git(git, root, {"rev-parse", "--is-inside-work-tree"});
  if (!inside.ok() || inside.value() != "true") return status;
  status.is_repo = true;

  Result<std::string> branch = run_git(git, root, {"branch", "--show-current"});
  if (branch.ok() && !branch.value().empty()) status.branch = branch.value();
  std::vector<std::string> status_args = without_local_filters(git, root);
  status_args.insert(status_args.end(), {"status", "--porcelain"});
  Result<std::string> changes = run_git(git, root, std::move(status_args));
  if (changes.ok()) status.changed_files = porcelain_lines(changes.value());
  status.has_changes = !status.changed_files.empty();
  Result<std::string> remotes = run_git(git, root, {"remote"});
  status.has_remote = remotes.ok() && !remotes.value().empty();
  return status;
}

GitCommitPushResult git_commit_and_push_with(const std::optional<std::string>& git,
                                             std::string_view project_root,
                                             std::string_view message) {
  std::string text = trim_whitespace(message);
  if (text.empty()) return commit_outcome(false, "", "Commit message cannot be empty.");
  const std::string root = trim_whitespace(project_root);

  Result<std::string> staged = run_git(git, root, {"add", "--all"});
  if (!staged.ok()) return commit_outcome(false, text, "Failed to stage files: " + staged.error());
  Result<std::string> changes = run_git(git, root, {"status", "--porcelain"});
  if (!changes.ok() || changes.value().empty()) {
    return commit_outcome(false, text, "Nothing to commit — all files are up to date.");
  }
  Result<std::string> commit = run_git(git, root, {"commit", "-m", text});
  if (!commit.ok()) return commit_outcome(false, text, "Commit failed: " + commit.error());

  Result<std::string> remotes = run_git(git, root, {"remote"});
  if (!remotes.ok() || remotes.value().empty()) {
    return commit_outcome(true, text, "Committed, but no remote is configured — push skipped.");
  }
  // A detached head has no branch to name; a plain push lets git explain.
  Result<std::string> branch = run_git(git, root, {"branch", "--show-current"});
  // The receiving program is git's own, whatever the repository's configuration names.
  std::vector<std::string> push = {"push", "--receive-pack=git-receive-pack"};
  if (branch.ok() && !branch.value().empty()) {
    // A full refspec, since a branch may be called "--receive-pack=…" and be read as an option;
    // ref names cannot hold ':'.
    const std::string ref = "refs/heads/" + branch.value();
    push.insert(push.end(), {"origin", ref + ":" + ref});
  }
  Result<std::string> pushed = run_git(git, root, std::move(push));
  if (!pushed.ok()) {
    return commit_outcome(true, text, "Committed, but push failed: " + pushed.error());
  }
  return {true, true, text, std::nullopt};
}

GitRepoStatus git_repo_status(std::string_view project_root) {
  return git_repo_status_with(find_git_binary(), project_root);
}

GitCommitPushResult git_commit_and_push(std::string_view project_root, std::string_view message) {
  return git_commit_and_push_with(find_git_binary(), project_root, message);
}

}  // namespace tessaline
