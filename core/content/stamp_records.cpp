#include "core/content/stamp_records.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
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
                            const std::optional<RecordedText>& recorded, std::string_view disk_text) {
  if (disk_stamp != expected_stamp) return false;
  return !recorded || recorded->matches(disk_text);
}

bool operator<(const EntryKey& a, const EntryKey& b) {
  return std::tie(a.device, a.folder, a.name) < std::tie(b.device, b.folder, b.name);
}

bool operator==(const EntryKey& a, const EntryKey& b) {
  return std::tie(a.device, a.folder, a.name) == std::tie(b.device, b.folder, b.name);
}

bool StampRecords::record(const EntryKey& key, int64_t stamp, std::string_view text) {
  auto kept = std::make_shared<const std::string>(text);
  std::vector<Evicted> evicted;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = records_.find(key);
    if (found == records_.end()) {
      if (records_.size() >= capacity_) return false;
      found = records_.emplace(key, Record()).first;
    }
    auto listed = std::find(kept_.begin(), kept_.end(), key);
    if (listed != kept_.end()) {
      kept_size_ -= found->second.text.text->size();
      kept_.erase(listed);
    }
    found->second = {stamp, {kept, {}}};
    keep_text(key, text.size(), &evicted);
  }
  // Digests take a while (tens of microseconds for a long entry): made outside the lock, and
  // stored only if the record still holds that text.
  for (Evicted& gone : evicted) {
    const ContentDigest digest = digest_of(*gone.text);
    std::lock_guard<std::mutex> hold(lock_);
    auto found = records_.find(gone.key);
    if (found != records_.end() && found->second.text.text == gone.text) found->second.text = {nullptr, digest};
  }
  return true;
}

// Lists the entry's text as kept and lets the oldest kept texts go past the bounds. A text
// larger than the whole allowance is not kept, and sends none of the others away.
void StampRecords::keep_text(const EntryKey& key, size_t bytes, std::vector<Evicted>* evicted) {
  if (bytes > kept_bytes_ || kept_texts_ == 0) {
    evicted->push_back({key, records_.at(key).text.text});
    return;
  }
  kept_.push_back(key);
  kept_size_ += bytes;
  while (!kept_.empty() && (kept_.size() > kept_texts_ || kept_size_ > kept_bytes_)) {
    auto found = records_.find(kept_.front());
    kept_.pop_front();
    if (found == records_.end() || !found->second.text.text) continue;
    kept_size_ -= found->second.text.text->size();
    evicted->push_back({found->first, found->second.text.text});
  }
}

std::optional<RecordedText> StampRecords::recorded(const EntryKey& key, int64_t stamp) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto found = records_.find(key);
  if (found == records_.end() || found->second.stamp != stamp) return std::nullopt;
  return found->second.text;
}

StampRecords& stamp_records() {
  static StampRecords* records = new StampRecords();  // never destroyed: saves may run at exit
  return *records;
}

}  // namespace tessaline
