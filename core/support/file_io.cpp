#include "core/support/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/support/clock.h"
#include "core/support/os_error.h"
#include "core/support/rooted_dir.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {

const char kNotUtf8Message[] = "File is not valid UTF-8 text.";
const char kNotRegularFileMessage[] = "Not a regular file.";

namespace {

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::Error(os_error_text(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

// Flushes a folder's entries (a rename in it) to the storage device. Best effort: some file
// systems cannot sync folders, and the rename has already happened.
void sync_folder(int folder) {
  UniqueFd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

// A new file at folder/name for writing: O_EXCL, so nothing that lies there is opened.
UniqueFd create_exclusive(int folder, const std::string& name, mode_t mode = 0666) {
  return UniqueFd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

// The permissions of a file created with mode 0666: the process's umask taken from /proc once
// (umask() would change it for every thread while asking); none where /proc does not tell.
std::optional<mode_t> new_file_permissions() {
  static const std::optional<mode_t> permissions = []() -> std::optional<mode_t> {
    Result<std::string> status = read_file("/proc/self/status");
    if (!status.ok()) return std::nullopt;
    size_t at = status.value().find("\nUmask:");
    if (at == std::string::npos) return std::nullopt;
    const char* digits = status.value().c_str() + at + 8;
    while (*digits == '\t' || *digits == ' ') ++digits;
    unsigned mask = 0;
    auto [end, error] = std::from_chars(digits, status.value().c_str() + status.value().size(), mask, 8);
    if (error != std::errc() || end == digits || mask > 0777) return std::nullopt;
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return permissions;
}

// Makes something at folder/name with make, which never replaces anything (it fails with
// EEXIST): what lies there, left by a crash or planted, is removed as itself (a link goes,
// not what it names) and make tried once more. errno tells why when it fails.
bool make_at_free_name(int folder, const std::string& name, const std::function<bool()>& make) {
  if (make()) return true;
  if (errno != EEXIST || ::unlinkat(folder, name.c_str(), 0) != 0) return false;
  return make();
}

// Overwrites an open file with data, nothing of its old bytes left, stamped now (an empty
// write would not stamp it).
bool overwrite_whole(int fd, off_t old_size, std::string_view data) {
  return write_all(fd, data).ok() &&
         (old_size == static_cast<off_t>(data.size()) || ::ftruncate(fd, static_cast<off_t>(data.size())) == 0) &&
         ::futimens(fd, nullptr) == 0;
}

}  // namespace

Result<UniqueFd> open_regular_at(int folder, const std::string& name, struct stat* info) {
  using Opened = Result<UniqueFd>;
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ELOOP) return Opened::Error(link_refused_message(name));
    // A socket cannot be opened at all: it is no file either.
    if (errno == ENXIO) return Opened::Error(kNotRegularFileMessage);
    return Opened::Error(os_error_text(errno));
  }
  Status regular = check_regular(fd.get(), info);
  if (!regular.ok()) return regular.status();
  return Opened::Ok(std::move(fd));
}

Status check_regular(int fd, struct stat* info) {
  struct stat own;
  if (info == nullptr) info = &own;
  if (::fstat(fd, info) != 0) return Status::Error(os_error_text(errno));
  if (S_ISREG(info->st_mode)) return Status::Ok();
  return Status::Error(S_ISDIR(info->st_mode) ? os_error_text(EISDIR) : kNotRegularFileMessage);
}

Status read_fd_into(int fd, std::string* buffer, std::optional<uint64_t> size) {
  buffer->clear();
  if (!size) {
    struct stat info;
    size = ::fstat(fd, &info) == 0 && info.st_size > 0 ? info.st_size : 0;
  }
  size_t expected = static_cast<size_t>(*size);
  // Read straight into the buffer; it grows if the file grew since the size was taken.
  buffer->resize(expected + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == buffer->size()) buffer->resize(buffer->size() * 2 + 4096);
    ssize_t n = ::read(fd, buffer->data() + filled, buffer->size() - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      buffer->clear();
      return Status::Error(os_error_text(errno));
    }
    filled += static_cast<size_t>(n);
  }
  buffer->resize(filled);
  return Status::Ok();
}

Result<size_t> read_fd_some(int fd, std::string* buffer, size_t count) {
  const size_t start = buffer->size();
  buffer->resize(start + count);
  size_t filled = 0;
  while (filled < count) {
    ssize_t n = ::read(fd, buffer->data() + start + filled, count - filled);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      buffer->resize(start);
      return Result<size_t>::Error(os_error_text(errno));
    }
    filled += static_cast<size_t>(n);
  }
  buffer->resize(start + filled);
  return Result<size_t>::Ok(filled);
}

Result<OpenText> read_utf8_open_at(int folder, const std::string& name) {
  using Read = Result<OpenText>;
  struct stat info;
  Result<UniqueFd> fd = open_regular_at(folder, name, &info);
  if (!fd.ok()) return fd.status();
  OpenText opened{std::move(fd.value()), {}};
  Status read = read_fd_into(opened.file.get(), &opened.text, info.st_size);
  if (!read.ok()) return read.status();
  if (!is_valid_utf8(opened.text)) return Read::Error(kNotUtf8Message);
  return Read::Ok(std::move(opened));
}

Result<std::string> read_utf8_at(int folder, const std::string& name) {
  Result<OpenText> opened = read_utf8_open_at(folder, name);
  if (!opened.ok()) return opened.status();
  return Result<std::string>::Ok(std::move(opened.value().text));
}

Result<std::string> read_at_most(int folder, const std::string& name, uint64_t max_bytes,
                                 const std::string& too_large) {
  using Read = Result<std::string>;
  Result<UniqueFd> fd = open_regular_at(folder, name);
  if (!fd.ok()) return fd.status();
  struct stat info;
  if (::fstat(fd.value().get(), &info) != 0) return Read::Error(os_error_text(errno));
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return Read::Error(too_large);
  std::string bytes;
  Status read = read_fd_into(fd.value().get(), &bytes);
  if (!read.ok()) return read.status();
  return Read::Ok(std::move(bytes));
}

std::string atomic_write_temp_name(const std::string& name) {
  return fs::path(name).replace_extension(".tmp.__tessaline_write__").native();
}

Result<StagedWrite> stage_atomic_write(int folder, const std::string& name, std::string_view data) {
  using Staged = Result<StagedWrite>;
  StagedWrite staged{folder, name, atomic_write_temp_name(name), UniqueFd()};
  bool created = make_at_free_name(folder, staged.temp, [&] {
    staged.file = create_exclusive(folder, staged.temp);
    return staged.file.valid();
  });
  if (!created) return Staged::Error(os_error_text(errno));
  Status written = write_all(staged.file.get(), data);
  if (!written.ok()) {
    drop_staged_write(staged);
    return written.status();
  }
  return Staged::Ok(std::move(staged));
}

std::optional<StagedWrite> stage_atomic_write_from_spare(int folder, const std::string& name, std::string_view data,
                                                         int spare_folder, const std::string& spare) {
  std::optional<mode_t> permissions = new_file_permissions();
  StagedWrite staged{folder, name, atomic_write_temp_name(name), UniqueFd()};
  // Opened and checked where it lies, so nothing but a file of ours ever moves: a folder, link
  // or FIFO named like a version is removed as itself, or stays where it is.
  UniqueFd file(::openat(spare_folder, spare.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  struct stat info;
  bool fit = permissions && file.valid() && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
             info.st_nlink == 1 && info.st_uid == ::geteuid();
  bool moved_here = fit && make_at_free_name(folder, staged.temp, [&] {
    return ::renameat2(spare_folder, spare.c_str(), folder, staged.temp.c_str(), RENAME_NOREPLACE) == 0;
  });
  if (!moved_here) {
    ::unlinkat(spare_folder, spare.c_str(), 0);
    return std::nullopt;
  }
  // Whatever took the spare's name between the open and the move goes back as it was.
  std::optional<struct stat> moved = stat_at(folder, staged.temp.c_str());
  if (!moved || moved->st_dev != info.st_dev || moved->st_ino != info.st_ino) {
    ::renameat2(folder, staged.temp.c_str(), spare_folder, spare.c_str(), RENAME_NOREPLACE);
    return std::nullopt;
  }
  staged.file = std::move(file);
  fit = (info.st_mode & 07777) == *permissions || ::fchmod(staged.file.get(), *permissions) == 0;
  if (!fit || !overwrite_whole(staged.file.get(), info.st_size, data)) {
    drop_staged_write(staged);
    return std::nullopt;
  }
  return staged;
}

Status place_staged_write(StagedWrite& staged) {
  Status placed = Status::Ok();
  if (staged.file.close() != 0) {
    placed = Status::Error(os_error_text(errno));
  } else if (::renameat(staged.folder, staged.temp.c_str(), staged.folder, staged.name.c_str()) != 0) {
    placed = Status::Error(os_error_text(errno));
  } else {
    staged.temp.clear();
  }
  if (!placed.ok()) drop_staged_write(staged);
  return placed;
}

void drop_staged_write(StagedWrite& staged) {
  staged.file = UniqueFd();
  if (!staged.temp.empty()) ::unlinkat(staged.folder, staged.temp.c_str(), 0);
  staged.temp.clear();
}

namespace {

// Threads that flush files for sync_together, started once: a save flushes two or three files
// together and a thread started for each would cost a tenth of the save.
class FlushThreads {
 public:
  void run(std::function<void()> task) {
    std::lock_guard<std::mutex> hold(lock_);
    if (idle_ == 0 && threads_ < kMostThreads) {
      ++threads_;
      ++idle_;
      std::thread([this] { serve(); }).detach();
    }
    tasks_.push_back(std::move(task));
    wake_.notify_one();
  }

 private:
  static constexpr int kMostThreads = 16;

  void serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [this] { return !tasks_.empty(); });
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      --idle_;
      hold.unlock();
      task();
      hold.lock();
      ++idle_;
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  int threads_ = 0;
  int idle_ = 0;
};

FlushThreads& flush_threads() {
  static FlushThreads* threads = new FlushThreads();  // never destroyed: its threads run on
  return *threads;
}

}  // namespace

// What the caller and the pool's threads share while running one set of tasks: each task is
// claimed once, by whoever reaches it first. A thread that reaches a task already claimed
// leaves it, so this outlives the caller when a thread wakes late.
struct TasksTogether {
  std::mutex lock;
  std::condition_variable done;
  std::vector<bool> claimed;
  std::atomic<size_t> running_on_threads{0};  // changed under lock, read without
};

void run_together(const std::vector<std::function<void()>>& tasks) {
  if (tasks.empty()) return;
  auto shared = std::make_shared<TasksTogether>();
  shared->claimed.assign(tasks.size(), false);
  for (size_t i = 1; i < tasks.size(); ++i) {
    flush_threads().run([shared, &tasks, i] {
      {
        std::lock_guard<std::mutex> hold(shared->lock);
        if (shared->claimed[i]) return;
        shared->claimed[i] = true;
        ++shared->running_on_threads;
      }
      tasks[i]();
      std::lock_guard<std::mutex> hold(shared->lock);
      if (--shared->running_on_threads == 0) shared->done.notify_one();
    });
  }
  tasks[0]();
  // What no thread has started by now runs here: on a fast disk the caller is done before a
  // thread has even woken.
  for (size_t i = 1; i < tasks.size(); ++i) {
    {
      std::lock_guard<std::mutex> hold(shared->lock);
      if (shared->claimed[i]) continue;
      shared->claimed[i] = true;
    }
    tasks[i]();
  }
  // The threads' flushes end about when the caller's does: waiting for them awake for a while
  // spares the two switches of a sleep and a wake-up (tens of microseconds each on a VM).
  const auto spin_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
  while (shared->running_on_threads.load() != 0 && std::chrono::steady_clock::now() < spin_until) {
  }
  std::unique_lock<std::mutex> hold(shared->lock);
  shared->done.wait(hold, [&] { return shared->running_on_threads.load() == 0; });
}

Status sync_together(const std::vector<int>& fds, std::function<void()> meanwhile) {
  std::vector<int> errors(fds.size(), 0);
  std::vector<std::function<void()>> tasks;
  for (size_t i = 0; i < fds.size(); ++i) {
    tasks.push_back([&, i] {
      if (::fsync(fds[i]) != 0) errors[i] = errno;
    });
  }
  if (meanwhile) tasks.push_back(std::move(meanwhile));
  run_together(tasks);
  for (int error : errors) {
    if (error != 0) return Status::Error(os_error_text(error));
  }
  return Status::Ok();
}

Result<int64_t> stamp_of(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return Result<int64_t>::Error(os_error_text(errno));
  return Result<int64_t>::Ok(epoch_ms(info.st_mtim));
}

Status write_atomic_at(int folder, const std::string& name, std::string_view data) {
  Result<StagedWrite> staged = stage_atomic_write(folder, name, data);
  if (!staged.ok()) return staged.status();
  if (::fsync(staged.value().file.get()) != 0) {
    int error = errno;
    drop_staged_write(staged.value());
    return Status::Error(os_error_text(error));
  }
  Status placed = place_staged_write(staged.value());
  if (placed.ok()) sync_folder(folder);
  return placed;
}

Result<UniqueFd> write_new_file_open_at(int folder, const std::string& name, std::string_view data,
                                        mode_t mode) {
  using Written = Result<UniqueFd>;
  UniqueFd file = create_exclusive(folder, name, mode);
  if (!file.valid()) return Written::Error(os_error_text(errno));
  Status written = write_all(file.get(), data);
  if (!written.ok()) return written.status();
  return Written::Ok(std::move(file));
}

Status write_new_file_at(int folder, const std::string& name, std::string_view data, mode_t mode) {
  Result<UniqueFd> file = write_new_file_open_at(folder, name, data, mode);
  if (!file.ok()) return file.status();
  if (file.value().close() != 0) return Status::Error(os_error_text(errno));
  return Status::Ok();
}

namespace {

Status remove_contents(int folder, int depth);

Status remove_tree(int folder, const std::string& name, int depth) {
  struct stat info;
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return Status::Error(os_error_text(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    if (depth >= kMaxFolderDepth) return Status::Error(os_error_text(ELOOP));
    UniqueFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.valid()) return Status::Error(os_error_text(errno));
    Status emptied = remove_contents(inner.get(), depth + 1);
    if (!emptied.ok()) return emptied;
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0) return Status::Error(os_error_text(errno));
    return Status::Ok();
  }
  if (::unlinkat(folder, name.c_str(), 0) != 0) return Status::Error(os_error_text(errno));
  return Status::Ok();
}

Status remove_contents(int folder, int depth) {
  Result<std::vector<FolderItem>> items = list_folder(folder);
  if (!items.ok()) return items.status();
  for (const FolderItem& item : items.value()) {
    Status removed = remove_tree(folder, item.name, depth);
    if (!removed.ok()) return removed;
  }
  return Status::Ok();
}

}  // namespace

Status remove_tree_at(int folder, const std::string& name) { return remove_tree(folder, name, 0); }

Status remove_folder_contents(int folder) { return remove_contents(folder, 0); }

Result<std::vector<FolderItem>> list_folder(int folder) {
  using Listed = Result<std::vector<FolderItem>>;
  int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Listed::Error(os_error_text(errno));
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int error = errno;
    ::close(fd);
    return Listed::Error(os_error_text(error));
  }
  std::vector<FolderItem> items;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderItem item{std::string(name), entry->d_type};
    if (item.type == DT_UNKNOWN) {
      struct stat info;
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        item.type = IFTODT(info.st_mode);
      }
    }
    items.push_back(std::move(item));
    errno = 0;
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) return Listed::Error(os_error_text(error));
  std::sort(items.begin(), items.end(),
            [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return Listed::Ok(std::move(items));
}

Result<std::string> read_file(const fs::path& path) {
  using Read = Result<std::string>;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return Read::Error(os_error_text(errno));
  struct stat info;
  Status regular = check_regular(fd.get(), &info);
  if (!regular.ok()) return regular.status();
  std::string data;
  Status read = read_fd_into(fd.get(), &data, info.st_size);
  if (!read.ok()) return read.status();
  return Read::Ok(std::move(data));
}

Result<std::string> read_utf8_file(const fs::path& path) {
  Result<std::string> read = read_file(path);
  if (read.ok() && !is_valid_utf8(read.value())) return Result<std::string>::Error(kNotUtf8Message);
  return read;
}

Status write_file(const fs::path& path, std::string_view data) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!file.valid()) return Status::Error(os_error_text(errno));
  Status written = write_all(file.get(), data);
  if (!written.ok()) return written;
  if (file.close() != 0) return Status::Error(os_error_text(errno));
  return Status::Ok();
}

Status write_atomic(const fs::path& path, std::string_view data) {
  fs::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return Status::Error(os_error_text(error));
  }
  UniqueFd folder(::open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return Status::Error(os_error_text(errno));
  return write_atomic_at(folder.get(), path.filename().native(), data);
}

bool directory_exists(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

bool regular_file_exists(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool anything_at(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace tessaline
