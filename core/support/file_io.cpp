#include "core/support/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "core/support/os_error.h"

namespace tessaline {
namespace {

// Closes a descriptor when it goes out of scope.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return Result<std::string>::Error(os_error_text(errno));
  std::string data;
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Result<std::string>::Error(os_error_text(errno));
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  return Result<std::string>::Ok(std::move(data));
}

Status write_file(const std::filesystem::path& path, std::string_view data) {
  FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (file.fd < 0) return Status::Error(os_error_text(errno));
  while (!data.empty()) {
    ssize_t n = ::write(file.fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::Error(os_error_text(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  int fd = file.fd;
  file.fd = -1;
  if (::close(fd) != 0) return Status::Error(os_error_text(errno));
  return Status::Ok();
}

}  // namespace tessaline
