/*
 * Fetches the manifest, decides whether its version is newer, and on install downloads the
 * artifact, verifies it and swaps it in for the program file. download_and_install runs
 * check_for_update itself, so it needs no earlier call. The order of its steps matters: the
 * signature is checked first, then the version named in the signed comment, and replace_file,
 * which writes to disk, comes last.
 */
#include "platform/updater/updater.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/support/http_client.h"
#include "core/support/os_error.h"
#include "platform/updater/minisign.h"
#include "platform/updater/version_compare.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using Progress = std::function<void(int64_t downloaded, std::optional<int64_t> total)>;

constexpr std::chrono::seconds kManifestTimeout{15};
constexpr std::chrono::seconds kDownloadTimeout{300};
constexpr int64_t kMaxManifestBytes = 1 << 20;

Result<std::string> fetch(const std::string& url, std::chrono::seconds timeout, int64_t max_bytes,
                          const Progress& progress) {
  HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  request.max_body_bytes = max_bytes;
  request.on_progress = progress;
  Result<HttpResponse> answer = http_request(request);
  if (!answer.ok()) return answer.status();
  int status = answer.value().status;
  // The body of an error page must not pass for a manifest or a program.
  if (status < 200 || status > 299) {
    return Result<std::string>::Error("The update server answered HTTP " + std::to_string(status) + ".");
  }
  return Result<std::string>::Ok(std::move(answer.value().body));
}

// Takes the number rather than reading errno itself, so callers hand over errno straight after the
// failed call, before close or unlink can change it.
Status install_error(int error_number) {
  return Status::Error("Could not install the update: " + os_error_text(error_number));
}

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take fewer bytes than asked, so the written part is cut off the front and the loop
    // goes on with the rest.
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return install_error(errno);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Status::Ok();
}

// The whole temporary file: the bytes, the permission bits, flushed to the storage device.
Status fill_temp_file(int fd, std::string_view data, mode_t mode) {
  Status written = write_all(fd, data);
  if (!written.ok()) return written;
  // mkostemp creates the file as 0600, and fchmod sets the exact mode regardless of the umask. The
  // fsync comes before the rename, so that a crash does not leave target's name on a file whose
  // bytes never reached the device.
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return install_error(errno);
  return Status::Ok();
}

// Replaces target with data in one rename, so target is always either the old or the new file.
Status replace_file(const fs::path& target, std::string_view data) {
  mode_t mode = 0755;  // for a target that does not exist yet
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    // Keeps the nine permission bits and drops setuid, setgid and sticky.
    mode = info.st_mode & 0777;
  } else if (errno != ENOENT) {
    return install_error(errno);
  }
  // The owner must be able to run the result: 0640 becomes 0740.
  mode |= S_IXUSR;

  // A bare name such as "tessaline" has an empty parent path. The temporary file goes into
  // target's own folder because rename cannot move between file systems.
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string temp = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  // Writes a unique suffix over the six X in temp itself, so temp holds the real name from here
  // on.
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return install_error(errno);
  Status filled = fill_temp_file(fd, data, mode);
  // close runs whatever happened before, and its error counts only when nothing failed earlier, so
  // the first cause is reported.
  if (::close(fd) != 0 && filled.ok()) filled = install_error(errno);
  if (filled.ok() && ::rename(temp.c_str(), target.c_str()) != 0) filled = install_error(errno);
  if (!filled.ok()) {
    ::unlink(temp.c_str());
    return filled;
  }
  // Best effort: the rename has happened; some file systems cannot sync folders.
  int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return Status::Ok();
}

// The trusted comment's first field, "version:<version>", must be the version on offer.
Status check_signed_version(std::string_view trusted_comment, const std::string& offered) {
  constexpr std::string_view kField = "version:";
  std::string_view signed_version;
  if (trusted_comment.starts_with(kField)) {
    // The version runs to the first space or tab: "version:3.8.0 file:x" gives "3.8.0". With
    // neither, find_first_of gives npos and substr keeps the rest.
    signed_version = trusted_comment.substr(kField.size());
    signed_version = signed_version.substr(0, signed_version.find_first_of(" \t"));
  }
  if (signed_version.empty()) return Status::Error("The update signature does not name its version.");
  if (signed_version != offered) {
    return Status::Error("The update signature is for version " + std::string(signed_version) + ", not " +
                         offered + ".");
  }
  return Status::Ok();
}

}  // namespace

Result<std::optional<UpdateInfo>> check_for_update(const UpdateConfig& config) {
  using Answer = Result<std::optional<UpdateInfo>>;
  if (config.manifest_url.empty()) return Answer::Error("No update address is configured.");
  Result<std::string> text = fetch(config.manifest_url, kManifestTimeout, kMaxManifestBytes, nullptr);
  if (!text.ok()) return text.status();
  Result<UpdateManifest> manifest = parse_update_manifest(text.value(), config.platform);
  if (!manifest.ok()) return manifest.status();
  const UpdateManifest& offer = manifest.value();
  // Comes before the download check, so a manifest with no newer version that also lacks this
  // platform means no update, not an error.
  if (!is_newer_version(offer.version, config.current_version)) return Answer::Ok(std::nullopt);
  if (!offer.download) return Answer::Error("The update has no download for this system.");
  return Answer::Ok(
      UpdateInfo{offer.version, offer.notes, offer.pub_date, offer.download->url, offer.download->signature});
}

Status download_and_install(const UpdateConfig& config, const fs::path& target, const Progress& progress) {
  if (config.public_key_base64.empty()) return Status::Error("No update signing key is configured.");
  Result<std::optional<UpdateInfo>> offer = check_for_update(config);
  if (!offer.ok()) return offer.status();
  if (!offer.value()) return Status::Error("No update is available.");
  const UpdateInfo& update = *offer.value();

  Result<std::string> artifact = fetch(update.url, kDownloadTimeout, HttpRequest().max_body_bytes, progress);
  if (!artifact.ok()) return artifact.status();
  // Verified in memory, so no unverified byte reaches the disk.
  Result<std::string> trusted_comment =
      verify_minisign(artifact.value(), update.signature, config.public_key_base64);
  if (!trusted_comment.ok()) return trusted_comment.status();
  // The comment may be relied on only after verify_minisign has matched it to the global
  // signature.
  Status version = check_signed_version(trusted_comment.value(), update.version);
  if (!version.ok()) return version;
  return replace_file(target, artifact.value());
}

}  // namespace tessaline
