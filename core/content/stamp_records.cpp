#include "core/content/stamp_records.h"

#include <sodium.h>
#include <sys/stat.h>

#include <tuple>

namespace tessaline {
namespace {

const unsigned char* digest_key() {
  static unsigned char key[crypto_generichash_KEYBYTES];
  static const bool drawn = [] {
    if (sodium_init() < 0) return false;  // an all-zero key still tells texts apart
    randombytes_buf(key, sizeof key);
    return true;
  }();
  (void)drawn;
  return key;
}

}  // namespace

ContentDigest digest_of(std::string_view text) {
  ContentDigest digest;
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()),
                     text.size(), digest_key(), crypto_generichash_KEYBYTES);
  return digest;
}

std::optional<EntryKey> entry_key(int folder, const std::string& name) {
  struct stat info;
  if (::fstat(folder, &info) != 0) return std::nullopt;
  return EntryKey{info.st_dev, info.st_ino, name};
}

bool stamp_proves_unchanged(int64_t disk_stamp, int64_t expected_stamp,
                            const std::optional<ContentDigest>& recorded, std::string_view disk_text) {
  if (disk_stamp != expected_stamp) return false;
  return !recorded || *recorded == digest_of(disk_text);
}

bool operator<(const EntryKey& a, const EntryKey& b) {
  return std::tie(a.device, a.folder, a.name) < std::tie(b.device, b.folder, b.name);
}

bool operator==(const EntryKey& a, const EntryKey& b) {
  return std::tie(a.device, a.folder, a.name) == std::tie(b.device, b.folder, b.name);
}

bool StampRecords::record(const EntryKey& key, int64_t stamp, const ContentDigest& digest) {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = records_.find(key);
  if (found == records_.end()) {
    if (records_.size() >= capacity_) return false;
    found = records_.emplace(key, Record()).first;
  }
  found->second = {stamp, digest};
  return true;
}

std::optional<ContentDigest> StampRecords::recorded(const EntryKey& key, int64_t stamp) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = records_.find(key);
  if (found == records_.end() || found->second.stamp != stamp) return std::nullopt;
  return found->second.digest;
}

StampRecords& stamp_records() {
  static StampRecords* records = new StampRecords();  // never destroyed: saves may run at exit
  return *records;
}

}  // namespace tessaline
