/*
 * Runs status and commit-and-push against real repositories in temporary folders and checks the
 * results against what git itself then reports. A test builds its state through the fixture's own
 * git runs, calls the code under test, and reads the repository back the same way. The fixture
 * points git's configuration lookup at an empty folder before any repository exists, so both sides
 * see only what the test wrote. Several suite names are aliases of this one fixture. The last test
 * needs no repository: it swaps PATH for a folder with a small which script and checks how the
 * program is found.
 */
#include "core/git/git.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/support/child_process.h"
#include "core/support/text.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_git.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using testing::ScopedEnv;
using testing::TempDir;


// Real repositories in temporary folders, with the machine's git configuration shut out.
class GitTest : public ::testing::Test {
 protected:
  std::string root() const { return project.path().string(); }

  // Runs git for the test's own setup and checks; answers the trimmed output.
  std::string git(const fs::path& folder, std::vector<std::string> args) {
    return testing::run_test_git(folder, std::move(args));
  }

  // A repository on main with one commit.
  void init_project() {
    // -b main fixes the branch name the tests compare with; without it git would use its own
    // default, which can differ between machines.
    git(project.path(), {"init", "-q", "-b", "main"});
    // The identity goes into the repository's configuration because HOME is empty, and the commits
    // made by the code under test need an author too.
    git(project.path(), {"config", "user.name", "Test Writer"});
    git(project.path(), {"config", "user.email", "writer@example.com"});
    project.write("src/content/blog/first.md", "first\n");
    git(project.path(), {"add", "--all"});
    git(project.path(), {"commit", "-q", "-m", "Start"});
  }

  // A bare repository added to the project as the remote called name.
  fs::path add_bare_remote(const std::string& name) {
    // Needs init_project first, since git remote add works on an existing repository. The remote
    // is bare because git refuses a push to a branch that is checked out.
    fs::path bare = remotes.mkdir(name + ".git");
    git(bare, {"init", "-q", "--bare"});
    git(project.path(), {"remote", "add", name, bare.string()});
    return bare;
  }

  // Tells by its subject which commit HEAD is on, so a test can see whether a new one was made. It
  // needs at least one commit, as git log fails without.
  std::string last_subject(const fs::path& folder) {
    return git(folder, {"log", "-1", "--format=%s"});
  }

  // A program that leaves ran_marker(script) behind when started, outside the project.
  fs::path marker_script(const std::string& name) {
    // The script finds its marker's name through $0, so git has to be given its full path for
    // ran_marker to look in the right place.
    fs::path script = tools.write(name, "#!/bin/sh\ntouch \"$0.ran\"\nexit 1\n");
    // Without the execute bit the script could not start, and a missing marker would prove
    // nothing.
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  static fs::path ran_marker(const fs::path& script) { return script.string() + ".ran"; }

  // Declared before the ScopedEnv members because their initialisers read its path and members are
  // built in declaration order.
  TempDir home;
  // Git looks for the user's configuration in $HOME/.gitconfig and $XDG_CONFIG_HOME/git/config;
  // both now lead into an empty folder.
  ScopedEnv home_env{"HOME", home.path().string()};
  ScopedEnv xdg_env{"XDG_CONFIG_HOME", (home.path() / ".config").string()};
  // The system-wide configuration does not depend on HOME and has to be switched off separately.
  ScopedEnv no_system_env{"GIT_CONFIG_NOSYSTEM", "1"};
  TempDir project;
  // Remotes and scripts lie outside the project, so staging everything in it cannot pick them up.
  TempDir remotes;
  TempDir tools;
};

using GitRepoStatusTest = GitTest;

// No init_project here. The temporary folder must not lie inside a work tree itself, because git
// searches the parent folders for one.
TEST_F(GitRepoStatusTest, NotARepository) {
  GitRepoStatus status = git_repo_status(root());
  EXPECT_FALSE(status.is_repo);
  // This flag separates a plain folder from a missing program, as is_repo is false in both cases.
  EXPECT_TRUE(status.git_installed);
  EXPECT_EQ(status.branch, std::nullopt);
  EXPECT_FALSE(status.has_changes);
  EXPECT_TRUE(status.changed_files.empty());
  EXPECT_FALSE(status.has_remote);
}

TEST_F(GitRepoStatusTest, CleanRepositoryAndRemote) {
  init_project();
  // The blanks around the root must be trimmed off, since no folder has that literal name.
  GitRepoStatus status = git_repo_status(" " + root() + "\n");
  EXPECT_TRUE(status.is_repo);
  EXPECT_TRUE(status.git_installed);
  EXPECT_EQ(status.branch, "main");
  EXPECT_FALSE(status.has_changes);
  EXPECT_TRUE(status.changed_files.empty());
  EXPECT_FALSE(status.has_remote);

  add_bare_remote("origin");
  EXPECT_TRUE(git_repo_status(root()).has_remote);
}

TEST_F(GitRepoStatusTest, ListsChanges) {
  init_project();
  project.write("a.md", "a\n");
  project.write("b.md", "b\n");
  project.write("d.md", "d\n");
  git(project.path(), {"add", "--all"});
  git(project.path(), {"commit", "-q", "-m", "More"});
  project.write("a.md", "a changed\n");  // work tree only: " M a.md"
  project.write("b.md", "b changed\n");
  git(project.path(), {"add", "b.md"});  // staged: "M  b.md"
  // Never added, so git lists it after the tracked files: c.md comes last although d.md sorts
  // behind it.
  project.write("c.md", "new\n");
  project.write("d.md", "d changed\n");

  GitRepoStatus status = git_repo_status(root());
  EXPECT_TRUE(status.has_changes);
  // The output is trimmed as a whole, so only the first line loses its leading space.
  EXPECT_EQ(status.changed_files,
            (std::vector<std::string>{"M a.md", "M  b.md", " M d.md", "?? c.md"}));
}

using GitCommitAndPushTest = GitTest;

TEST_F(GitCommitAndPushTest, CommitsAndPushesToOrigin) {
  init_project();
  fs::path origin = add_bare_remote("origin");
  // Gives origin a main branch with the first commit, so the push under test updates a branch
  // instead of creating it.
  git(project.path(), {"push", "-q", "origin", "main"});
  project.write("src/content/blog/second.md", "second\n");
  // A deletion beside an addition: staging has to record both, and the listing of origin below
  // must show second.md alone.
  fs::remove(project.path() / "src/content/blog/first.md");

  GitCommitPushResult result = git_commit_and_push(root(), "  Add the second post \n");
  EXPECT_TRUE(result.committed);
  EXPECT_TRUE(result.pushed);
  EXPECT_EQ(result.commit_message, "Add the second post");
  EXPECT_EQ(result.error, std::nullopt);

  // Asks the bare repository itself, so the commit is known to have arrived. main is named because
  // the HEAD of a bare repository follows git's default branch name.
  EXPECT_EQ(git(origin, {"log", "-1", "--format=%s", "main"}), "Add the second post");
  EXPECT_EQ(git(origin, {"ls-tree", "-r", "--name-only", "main"}), "src/content/blog/second.md");
  EXPECT_FALSE(git_repo_status(root()).has_changes);
}

TEST_F(GitCommitAndPushTest, RefusalsLeaveTheRepositoryAlone) {
  init_project();
  project.write("new.md", "new\n");

  GitCommitPushResult result = git_commit_and_push(root(), " \t ");
  EXPECT_FALSE(result.committed);
  EXPECT_FALSE(result.pushed);
  EXPECT_EQ(result.commit_message, "");
  EXPECT_EQ(result.error, "Commit message cannot be empty.");
  EXPECT_EQ(git(project.path(), {"status", "--porcelain"}), "?? new.md");  // nothing staged

  project.write(".git/hooks/pre-commit", "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
  // Git ignores a hook that is not executable, and the commit would go through.
  fs::permissions(project.path() / ".git/hooks/pre-commit", fs::perms::owner_exec,
                  fs::perm_options::add);
  result = git_commit_and_push(root(), "Blocked");
  EXPECT_FALSE(result.committed);
  EXPECT_EQ(result.commit_message, "Blocked");
  EXPECT_EQ(result.error, "Commit failed: hook says no");
  EXPECT_EQ(last_subject(project.path()), "Start");
  fs::remove(project.path() / ".git/hooks/pre-commit");

  // No add is needed: the blocked call had already staged new.md before the hook stopped its
  // commit. Afterwards the tree is clean, which the next call has to report.
  git(project.path(), {"commit", "-q", "-m", "Add new"});
  result = git_commit_and_push(root(), " Again ");
  EXPECT_FALSE(result.committed);
  EXPECT_FALSE(result.pushed);
  EXPECT_EQ(result.commit_message, "Again");
  EXPECT_EQ(result.error, "Nothing to commit — all files are up to date.");
  EXPECT_EQ(last_subject(project.path()), "Add new");
}

TEST_F(GitCommitAndPushTest, CommitsWithoutARemote) {
  init_project();
  project.write("new.md", "new\n");
  GitCommitPushResult result = git_commit_and_push(root(), "Local only");
  EXPECT_TRUE(result.committed);
  EXPECT_FALSE(result.pushed);
  EXPECT_EQ(result.commit_message, "Local only");
  // error is filled although committed is true, so an error alone does not mean that nothing was
  // committed.
  EXPECT_EQ(result.error, "Committed, but no remote is configured — push skipped.");
  EXPECT_EQ(last_subject(project.path()), "Local only");
}

TEST_F(GitCommitAndPushTest, PushFailuresKeepTheCommit) {
  init_project();
  // Only origin is pushed to, so another remote's name does not help.
  fs::path upstream = add_bare_remote("upstream");
  project.write("new.md", "new\n");
  GitCommitPushResult result = git_commit_and_push(root(), "To upstream");
  EXPECT_TRUE(result.committed);
  EXPECT_FALSE(result.pushed);
  EXPECT_EQ(result.commit_message, "To upstream");
  // Only the start is compared, because git follows this line with further advice.
  EXPECT_TRUE(result.error->starts_with(
      "Committed, but push failed: fatal: 'origin' does not appear to be a git repository"))
      << *result.error;
  EXPECT_EQ(last_subject(project.path()), "To upstream");
  // rev-list --all prints nothing in a repository without refs, so upstream received no commit.
  EXPECT_EQ(git(upstream, {"rev-list", "--all"}), "");
}

TEST_F(GitCommitAndPushTest, DetachedHeadUsesAPlainPush) {
  init_project();
  add_bare_remote("origin");
  // Stays on the same commit but leaves HEAD without a branch, so there is no name to build the
  // push from.
  git(project.path(), {"checkout", "-q", "--detach", "HEAD"});
  EXPECT_EQ(git_repo_status(root()).branch, std::nullopt);

  project.write("new.md", "new\n");
  GitCommitPushResult result = git_commit_and_push(root(), "Detached");
  EXPECT_TRUE(result.committed);
  EXPECT_FALSE(result.pushed);
  // git's answer to a plain push without a branch, not to "push origin <branch>".
  EXPECT_TRUE(result.error->starts_with(
      "Committed, but push failed: fatal: You are not currently on a branch."))
      << *result.error;
}

// A project folder from someone else may hold any branch name and any repository configuration.
using GitUntrustedProjectTest = GitTest;

TEST_F(GitUntrustedProjectTest, BranchNamedLikeAnOptionIsPushedAsThatBranch) {
  init_project();
  fs::path origin = add_bare_remote("origin");
  fs::path program = marker_script("receive-pack");
  // git branch refuses a name starting with '-', but update-ref and symbolic-ref write one.
  const std::string branch = "--receive-pack=" + program.string();
  git(project.path(), {"update-ref", "refs/heads/" + branch, "HEAD"});
  // HEAD moves to the odd branch at the same commit, so index and work tree still match it and
  // new.md is the one change.
  git(project.path(), {"symbolic-ref", "HEAD", "refs/heads/" + branch});
  // With a push target configured, "push origin <branch>" starts the program as receive-pack.
  git(project.path(), {"config", "push.default", "current"});
  project.write("new.md", "new\n");

  GitCommitPushResult result = git_commit_and_push(root(), "Odd branch");
  EXPECT_FALSE(fs::exists(ran_marker(program)));
  EXPECT_TRUE(result.committed);
  EXPECT_TRUE(result.pushed);
  EXPECT_EQ(result.error, std::nullopt);
  // The full ref name keeps the leading dashes from being read as an option here as well.
  EXPECT_EQ(git(origin, {"rev-parse", "--verify", "refs/heads/" + branch}),
            git(project.path(), {"rev-parse", "HEAD"}));
}

TEST_F(GitUntrustedProjectTest, ConfiguredFsmonitorIsNotStarted) {
  init_project();
  fs::path program = marker_script("fsmonitor");
  project.write("new.md", "new\n");
  // Set last: the test's own git runs would start it.
  git(project.path(), {"config", "core.fsmonitor", program.string()});

  GitRepoStatus status = git_repo_status(root());
  EXPECT_EQ(status.changed_files, std::vector<std::string>{"?? new.md"});
  // Checked after each of the two calls, so a failure shows which one started the program.
  EXPECT_FALSE(fs::exists(ran_marker(program)));

  GitCommitPushResult result = git_commit_and_push(root(), "Watched");
  EXPECT_TRUE(result.committed);
  EXPECT_FALSE(fs::exists(ran_marker(program)));
}

using GitWithoutProgram = GitTest;

TEST_F(GitWithoutProgram, ReportsGitMissing) {
  // A real repository with a change, so the false flags below come from the missing program and
  // not from an empty folder.
  init_project();
  project.write("new.md", "new\n");
  GitRepoStatus status = git_repo_status_with(std::nullopt, root());
  EXPECT_FALSE(status.git_installed);
  EXPECT_FALSE(status.is_repo);
  EXPECT_FALSE(status.has_changes);

  GitCommitPushResult result = git_commit_and_push_with(std::nullopt, root(), "Message");
  EXPECT_FALSE(result.committed);
  EXPECT_FALSE(result.pushed);
  EXPECT_EQ(result.commit_message, "Message");
  EXPECT_EQ(result.error,
            "Failed to stage files: Git is not installed or not found on this system. "
            "Install Git and try again.");

  // A path to no file is a different case from none: starting the program is tried, and the
  // system's reason comes back.
  EXPECT_EQ(run_git(std::string("/no/such/git"), root(), {"status"}).error(),
            "Failed to run git: No such file or directory (os error 2)");
}

TEST(GitLocateBinary, WhichFirstThenFallbackFolders) {
  // Looked up before PATH is narrowed: the answer is kept for the whole process, and a first
  // lookup under the small PATH would be kept too.
  const std::optional<std::string>& real_git = find_git_binary();
  ASSERT_TRUE(real_git.has_value());
  TempDir dirs;
  fs::path empty = dirs.mkdir("empty");
  // A folder called git must not be taken for the program, so the fallback list gets its parent.
  fs::path folder_named_git = dirs.mkdir("folder/git").parent_path();
  fs::path linked = dirs.mkdir("linked");
  // The lookup has to follow this link to see a regular file, yet answer the link's own path.
  fs::create_symlink(*real_git, linked / "git");
  fs::path which_bin = dirs.mkdir("which-bin");
  const std::vector<std::string> fallbacks = {empty.string(), folder_named_git.string(),
                                              linked.string()};

  struct Case {
    const char* which_script;  // nullptr: no which on PATH
    std::vector<std::string> fallbacks;
    std::optional<std::string> expected;
  };
  // The first row has no fallbacks, so its answer can only be which's first line, trimmed of
  // blanks and carriage return. A failing which is ignored despite its output, and a blank first
  // line counts as no answer even with a path on the second.
  const Case cases[] = {
      {"printf '  /opt/tools/git \\r\\n/second/git\\n'", {}, "/opt/tools/git"},
      {"echo /opt/tools/git; exit 1", fallbacks, (linked / "git").string()},
      {"printf ' \\n/second/git\\n'", fallbacks, (linked / "git").string()},
      {nullptr, fallbacks, (linked / "git").string()},
      {nullptr, {empty.string(), folder_named_git.string()}, std::nullopt},
  };
  // The machine's own which is out of reach now. The scripts still run, as they name /bin/sh in
  // full and use commands that shells commonly have built in.
  ScopedEnv path("PATH", which_bin.string());
  for (const Case& c : cases) {
    // Clears the previous row's script; on the first row there is none, which remove does not
    // treat as an error.
    fs::remove(which_bin / "which");
    if (c.which_script) {
      dirs.write("which-bin/which", std::string("#!/bin/sh\n") + c.which_script + "\n");
      fs::permissions(which_bin / "which", fs::perms::owner_all);
    }
    EXPECT_EQ(locate_git_binary(c.fallbacks), c.expected)
        << (c.which_script ? c.which_script : "no which");
  }
}

}  // namespace
}  // namespace tessaline
