// What the core knows of the stamps it hands out for entries without waiting for the clock.
//
// A save answers the written file's modification stamp, which the page sends back with its
// next save; a different stamp on disk is a conflict. The file system stamps from a coarse
// clock, so another program writing the file within the same tick leaves the stamp as it was.
// Rather than wait for the tick to pass before answering, the save records the text that
// carries its stamp (the text itself for the entries saved last, else a digest of it): a later
// save finding that stamp on disk over other text knows the file changed (a test once saw
// such a write go unseen in 3 of 150 tries). Keeping the texts spares a save two digests
// (about 30 us each for 20 KB): comparing with the kept text is one memcmp. Past the bound on
// entries a save waits for the clock to pass its stamp, as every save once did (5 ms of a
// 7 ms save). File systems that stamp in whole seconds (FAT, some network mounts) are not
// covered.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

using ContentDigest = std::array<unsigned char, 16>;

// A keyed digest of text (BLAKE2b under a key drawn at start), so no file can be made to
// match another's digest on purpose.
ContentDigest digest_of(std::string_view text);

// An entry's place: its folder (device and inode) and its name there, the same whatever
// spelling of the path reached it.
struct EntryKey {
  dev_t device = 0;
  ino_t folder = 0;
  std::string name;
};

// Byte order of device, folder and name: keys as map keys, and one entry told from another.
bool operator<(const EntryKey& a, const EntryKey& b);
bool operator==(const EntryKey& a, const EntryKey& b);

// The key of name in the open folder; none when the folder cannot be examined.
std::optional<EntryKey> entry_key(int folder, const std::string& name);

// What the core recorded of the text a stamp stands for: the text itself for the entries saved
// last (telling it from the disk's text is then one comparison), else its digest.
struct RecordedText {
  std::shared_ptr<const std::string> text;
  ContentDigest digest{};

  bool matches(std::string_view other) const { return text ? *text == other : digest == digest_of(other); }
};

// Whether a file whose disk stamp equals the stamp the page sent is unchanged since: when
// the core recorded the text for that stamp, the disk text must match it; a stamp the core
// handed out without recording had the clock waited past, so equal stamps suffice.
bool stamp_proves_unchanged(int64_t disk_stamp, int64_t expected_stamp,
                            const std::optional<RecordedText>& recorded, std::string_view disk_text);

// The last stamp handed out for each entry and its text. Thread-safe.
class StampRecords {
 public:
  // capacity bounds the entries; the texts of the kept_texts entries recorded last are kept
  // whole when together they take at most kept_bytes, the others as digests (made outside the
  // lock when a text leaves the kept ones).
  explicit StampRecords(size_t capacity = 1 << 16, size_t kept_texts = 8, size_t kept_bytes = 8 << 20)
      : capacity_(capacity), kept_texts_(kept_texts), kept_bytes_(kept_bytes) {}

  // Records stamp and text as the entry's; false when the records are full (the caller then
  // waits for the clock to pass the stamp instead).
  bool record(const EntryKey& key, int64_t stamp, std::string_view text);
  // What was recorded for the entry at exactly this stamp.
  std::optional<RecordedText> recorded(const EntryKey& key, int64_t stamp) const;

 private:
  struct Record {
    int64_t stamp = 0;
    RecordedText text;
  };
  // A text to turn into a digest, once the lock is let go.
  struct Evicted {
    EntryKey key;
    std::shared_ptr<const std::string> text;
  };
  void keep_text(const EntryKey& key, size_t bytes, std::vector<Evicted>* evicted);

  const size_t capacity_;
  const size_t kept_texts_;
  const size_t kept_bytes_;
  mutable std::mutex lock_;
  std::map<EntryKey, Record> records_;
  std::deque<EntryKey> kept_;  // the entries whose text is kept, newest last
  size_t kept_size_ = 0;
};

// The process's records (enough for every entry a writer saves in a long session).
StampRecords& stamp_records();

}  // namespace tessaline
