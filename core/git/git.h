// Git through the system's git program: the project's status and a commit-and-push.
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

// The _with forms take the git program to use (none: git is missing).
GitRepoStatus git_repo_status_with(const std::optional<std::string>& git,
                                   std::string_view project_root);
GitCommitPushResult git_commit_and_push_with(const std::optional<std::string>& git,
                                             std::string_view project_root,
                                             std::string_view message);

// Whether project_root is inside a git work tree, and its branch, changes and remotes.
GitRepoStatus git_repo_status(std::string_view project_root);

// Stages everything, commits with message and pushes the current branch to origin.
GitCommitPushResult git_commit_and_push(std::string_view project_root, std::string_view message);

}  // namespace tessaline
