/*
 * Turns the manifest's JSON text into an UpdateManifest for one platform. parse_update_manifest
 * reads the top-level strings first, then looks up the platform's entry and hands it to
 * parse_download, which also decodes the signature. The helpers answer bare phrases such as
 * "version is missing", and invalid wraps them once into the full sentence.
 */
#include "platform/updater/update_manifest.h"

#include "core/support/json.h"
#include "platform/updater/minisign.h"

namespace tessaline {
namespace {

Result<UpdateManifest> invalid(const std::string& what) {
  return Result<UpdateManifest>::Error("The update manifest is not valid: " + what + ".");
}

// A string member; absent or null reads as "" unless required.
Result<std::string> string_member(const SortedJson& object, const std::string& key, const std::string& label,
                                  bool required) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    // A null counts as missing here, so "version": null gives "version is missing", not "version
    // is not a string".
    if (required) return Result<std::string>::Error(label + " is missing");
    return Result<std::string>::Ok("");
  }
  if (!found->is_string()) return Result<std::string>::Error(label + " is not a string");
  return Result<std::string>::Ok(found->get<std::string>());
}

Result<UpdateDownload> parse_download(const SortedJson& entry, const std::string& label) {
  if (!entry.is_object()) return Result<UpdateDownload>::Error(label + " is not an object");
  Result<std::string> url = string_member(entry, "url", label + ".url", true);
  if (!url.ok()) return url.status();
  // required asks for presence alone, so an empty url gets this far and needs its own check.
  if (url.value().empty()) return Result<UpdateDownload>::Error(label + ".url is empty");
  Result<std::string> signature = string_member(entry, "signature", label + ".signature", true);
  if (!signature.ok()) return signature.status();
  // An empty signature decodes to an empty text and passes here; verify_minisign then refuses it
  // as damaged.
  std::optional<std::string> signature_text = decode_base64(signature.value());
  if (!signature_text) return Result<UpdateDownload>::Error(label + ".signature is not base64");
  return Result<UpdateDownload>::Ok({url.value(), *signature_text});
}

}  // namespace

std::string current_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";  // no manifest offers this, so no update is ever installed
#endif
}

Result<UpdateManifest> parse_update_manifest(std::string_view text, const std::string& platform) {
  Result<SortedJson> parsed = parse_json(text);
  if (!parsed.ok()) return invalid(parsed.error());
  const SortedJson& root = parsed.value();
  if (!root.is_object()) return invalid("it is not a JSON object");

  UpdateManifest manifest;
  // The value pointers lead into manifest, so the loop below fills it in place; the first bad
  // field in this order is the one reported.
  struct Field {
    const char* key;
    std::string* value;
    bool required;
  } fields[] = {{"version", &manifest.version, true},
                {"notes", &manifest.notes, false},
                {"pub_date", &manifest.pub_date, false}};
  for (const Field& field : fields) {
    Result<std::string> value = string_member(root, field.key, field.key, field.required);
    if (!value.ok()) return invalid(value.error());
    *field.value = value.value();
  }

  auto platforms = root.find("platforms");
  if (platforms == root.end()) return invalid("platforms is missing");
  // A null platforms ends here as well, unlike a null notes, which reads as empty.
  if (!platforms->is_object()) return invalid("platforms is not an object");
  auto entry = platforms->find(platform);
  // A platform not listed is no failure: download stays nullopt and the caller decides what that
  // means.
  if (entry != platforms->end()) {
    Result<UpdateDownload> download = parse_download(*entry, "platforms." + platform);
    if (!download.ok()) return invalid(download.error());
    manifest.download = download.value();
  }
  return Result<UpdateManifest>::Ok(std::move(manifest));
}

}  // namespace tessaline
