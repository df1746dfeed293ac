/*
 * Resolves the kernel's link to the running executable and swaps the process for a new run,
 * turning system errors into messages.
 */
#include "platform/process/process_control.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "core/support/os_error.h"

namespace fs = std::filesystem;

namespace tessaline {

Result<fs::path> current_executable() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error) return Result<fs::path>::Error("Could not find the running program: " + os_error_text(error));
  return Result<fs::path>::Ok(path);
}

Status restart_process(const fs::path& executable, const std::vector<std::string>& argv) {
  // execv takes an array of char* closed by a null pointer and does not modify the strings, hence
  // the const_cast. The pointers borrow argv's storage, so argv must stay unchanged until the
  // call.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The new run starts with the dispositions a fresh process has (the bridge ignores SIGPIPE).
  ::signal(SIGPIPE, SIG_DFL);
  ::execv(executable.c_str(), args.data());
  return Status::Error("Could not restart Tessaline: " + os_error_text(errno));
}

}  // namespace tessaline
