// Git through the system's git program: the project's status and a commit-and-push.
//
// git runs with fixed argument lists in the project folder, its input empty. A project may
// come with a .git of a stranger's making, so every run has -c core.fsmonitor=false -c
// protocol.ext.allow=never (no monitor program, no ext:: remote, which is a command line).
// Publishing deliberately keeps what a writer's own repository may rightly set for itself:
// its hooks, its ssh command, its signing program and its filters run as they do for git push.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace tessaline {

struct GitRepoStatus {
  bool is_repo = false;
  bool git_installed = false;
  std::optional<std::string> branch;  // none on a detached head
  bool has_changes = false;
  std::vector<std::string> changed_files;  // lines of git status --porcelain
  bool has_remote = false;
};

struct GitCommitPushResult {
  bool committed = false;
  bool pushed = false;
  std::string commit_message;  // the trimmed message
  std::optional<std::string> error;
};

// The git program: what `which git` names, else the first fallback folder holding a regular
// file called git (apps started from a desktop often get a PATH without git's folder).
std::optional<std::string> locate_git_binary(
    const std::vector<std::string>& fallback_dirs = {"/usr/bin", "/usr/local/bin",
                                                     "/opt/homebrew/bin"});

// locate_git_binary(), looked up once per process.
const std::optional<std::string>& find_git_binary();

// Runs git with args in folder and answers its trimmed output, or its trimmed error output
// (the output when that is empty) when it fails.
Result<std::string> run_git(const std::optional<std::string>& git, const std::string& folder,
                            std::vector<std::string> args);

// The _with forms take the git program to use (none: git is missing), so tests can run them
// without git and without touching the once-per-process lookup.
GitRepoStatus git_repo_status_with(const std::optional<std::string>& git,
                                   std::string_view project_root);
GitCommitPushResult git_commit_and_push_with(const std::optional<std::string>& git,
                                             std::string_view project_root,
                                             std::string_view message);

// Whether project_root is inside a git work tree, and its branch, changes and remotes. The
// status query (run when a project opens) also switches off each filter driver the
// repository's own configuration names (clean, smudge and process emptied, required false);
// drivers from the user's global configuration, Git LFS say, stay.
GitRepoStatus git_repo_status(std::string_view project_root);

// Stages everything, commits with message and pushes the current branch to origin as
// push --receive-pack=git-receive-pack origin refs/heads/<b>:refs/heads/<b>: a branch called
// --receive-pack=<program> would otherwise be read as an option, and a configured
// remote.origin.receivepack would name the program to run. On a detached head the push names
// no branch and git explains.
GitCommitPushResult git_commit_and_push(std::string_view project_root, std::string_view message);

}  // namespace tessaline
