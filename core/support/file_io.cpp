#include "core/support/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/support/clock.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {

const char kNotUtf8Message[] = "File is not valid UTF-8 text.";

namespace {

// Closes a descriptor when it goes out of scope, unless released.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Closes now, reporting the result (close can report a failed write-back).
  int close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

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
void sync_folder(const fs::path& folder) {
  FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

Status read_file_into(const fs::path& path, std::string* buffer) {
  buffer->clear();
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return Status::Error(os_error_text(errno));
  return read_fd_into(file.get(), buffer);
}

Status read_fd_into(int fd, std::string* buffer) {
  struct stat info;
  size_t expected = ::fstat(fd, &info) == 0 && info.st_size > 0 ? info.st_size : 0;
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

Result<std::string> read_file(const fs::path& path) {
  std::string data;
  Status read = read_file_into(path, &data);
  if (!read.ok()) return Result<std::string>::Error(read.message());
  return Result<std::string>::Ok(std::move(data));
}

Result<std::string> read_utf8_file(const fs::path& path) {
  Result<std::string> read = read_file(path);
  if (read.ok() && !is_valid_utf8(read.value())) return Result<std::string>::Error(kNotUtf8Message);
  return read;
}

Status write_file(const fs::path& path, std::string_view data) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return Status::Error(os_error_text(errno));
  Status written = write_all(file.get(), data);
  if (!written.ok()) return written;
  if (file.close() != 0) return Status::Error(os_error_text(errno));
  return Status::Ok();
}

fs::path atomic_write_temp_path(const fs::path& path) {
  fs::path temp = path;
  temp.replace_extension(".tmp.__tessaline_write__");
  return temp;
}

namespace {

// The steps of write_atomic; with stamp given, also the new stamp, waited past before the
// rename (the rename keeps the written file's modification time).
Status replace_file(const fs::path& path, std::string_view data, int64_t* stamp) {
  fs::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return Status::Error(os_error_text(error));
  }
  fs::path temp = atomic_write_temp_path(path);
  FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return Status::Error(os_error_text(errno));
  Status written = write_all(file.get(), data);
  if (!written.ok()) return written;
  if (::fsync(file.get()) != 0) return Status::Error(os_error_text(errno));
  if (stamp) {
    struct stat info;
    if (::fstat(file.get(), &info) != 0) return Status::Error(os_error_text(errno));
    *stamp = epoch_ms(info.st_mtim);
    wait_for_clock_to_pass(*stamp);
  }
  if (file.close() != 0) return Status::Error(os_error_text(errno));
  if (::rename(temp.c_str(), path.c_str()) != 0) return Status::Error(os_error_text(errno));
  sync_folder(parent);
  return Status::Ok();
}

}  // namespace

Status write_atomic(const fs::path& path, std::string_view data) {
  return replace_file(path, data, nullptr);
}

Result<int64_t> write_atomic_stamped(const fs::path& path, std::string_view data) {
  int64_t stamp = 0;
  Status written = replace_file(path, data, &stamp);
  if (!written.ok()) return Result<int64_t>::Error(written.message());
  return Result<int64_t>::Ok(stamp);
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

Status remove_tree(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  return error ? Status::Error(os_error_text(error)) : Status::Ok();
}

Status empty_folder(const fs::path& folder) {
  if (!directory_exists(folder)) return Status::Ok();
  Status removed = remove_tree(folder);
  if (!removed.ok()) return removed;
  std::error_code error;
  fs::create_directory(folder, error);
  return error ? Status::Error(os_error_text(error)) : Status::Ok();
}

Result<int64_t> file_mtime_ms(const fs::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return Result<int64_t>::Error(os_error_text(errno));
  return Result<int64_t>::Ok(epoch_ms(info.st_mtim));
}

Result<StampedText> read_utf8_file_stamped(const fs::path& path) {
  StampedText stamped;
  Result<int64_t> stamp = file_mtime_ms(path);
  if (stamp.ok()) {
    stamped.mtime_ms = stamp.value();
    wait_for_clock_to_pass(stamp.value());
  }
  Result<std::string> text = read_utf8_file(path);
  if (!text.ok()) return Result<StampedText>::Error(text.error());
  stamped.text = std::move(text.value());
  return Result<StampedText>::Ok(std::move(stamped));
}

}  // namespace tessaline
