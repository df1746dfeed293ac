/*
 * Stores pictures in a project under names that are still free and answers the text that refers to
 * them. Both save functions check their text arguments, optionally run the bytes through
 * optimize_into, and hand the name with a target_for callback to write_to_first_free, which
 * numbers the name until a place is free. The order matters: optimisation can change the
 * extension, so it runs before names are tried, and the text checks run before folders are
 * created. The path written then becomes either a Markdown link relative to the entry's folder or
 * a site URL with alt text.
 */
#include "core/images/image_import.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "core/project/paths.h"
#include "core/images/image_optimizer.h"
#include "core/support/file_io.h"
#include "core/support/os_error.h"
#include "core/support/text.h"

namespace fs = std::filesystem;

namespace tessaline {
namespace {

using PathResult = Result<fs::path>;

// The stem and extension of a file name; a leading dot is never the extension's dot. "." and
// ".." have neither.
struct NameParts {
  // Both views point into the name passed to name_parts, so that text must outlive them.
  std::optional<std::string_view> stem;
  // An absent extension and an empty one differ here: "README" has none, while "photo." has an
  // empty one. split_image_name turns both into "".
  std::optional<std::string_view> extension;
};

NameParts name_parts(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return {};
  size_t dot = name.rfind('.');
  // rfind takes the last dot, so "archive.tar.gz" gives "archive.tar" and "gz". A dot at index 0
  // leaves the whole of ".hidden" as the stem.
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// Decodes the character at text[pos] and sets *length; a byte that starts no well-formed
// sequence comes back as nothing with length 1.
std::optional<char32_t> decode_char(std::string_view text, size_t pos, size_t* length) {
  *length = utf8_char_length(text, pos);
  auto lead = static_cast<unsigned char>(text[pos]);
  // Length 1 covers both ASCII and a byte that cannot be decoded; the high bit tells them apart.
  if (*length == 1) return lead < 0x80 ? std::optional<char32_t>(lead) : std::nullopt;
  // The payload bits of the lead byte, indexed by sequence length. Entries 0 and 1 are
  // placeholders, since length 1 has returned already.
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t cp = lead & kLeadBits[*length];
  // Each continuation byte adds its low six bits. For C3 A9 the lead gives 3, and (3 << 6) | 0x29
  // is 0xE9, the letter é.
  for (size_t i = 1; i < *length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
  return cp;
}

// The inverse of decode_char. The limits are what 7, 11 and 16 payload bits can hold; 0xC9 (É)
// takes the second branch and becomes 0xC0 | 3 and 0x80 | 9, that is C3 89.
void append_utf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The White_Space property, as trim_whitespace uses it.
bool is_white_space(char32_t cp) {
  // These are code points, so the text must be decoded first: the bytes 0x85 and 0xA0 also occur
  // as continuation bytes inside ordinary letters.
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The characters whose upper case is more than one character: every unconditional such mapping
// of Unicode 14 (ß, ŉ, ǰ, Greek with dialytika, breathing or ypogegrammeni, և,
// ẖ..ẚ, the Latin ligatures ﬀ..ﬆ and the Armenian ligatures ﬓ..ﬗ). towupper covers the
// one-to-one mappings.
struct MultiUpper {
  // The search key of append_upper.
  char32_t cp;
  // UTF-8 bytes ending in NUL, appended as a C string.
  const char* upper;
};
// Keep the entries in ascending order of cp: append_upper finds them by binary search, and an
// entry out of order could be missed or hide others.
constexpr MultiUpper kMultiUpper[] = {
    {0x00DF, "\x53\x53"}, {0x0149, "\xCA\xBC\x4E"}, {0x01F0, "\x4A\xCC\x8C"},
    {0x0390, "\xCE\x99\xCC\x88\xCC\x81"}, {0x03B0, "\xCE\xA5\xCC\x88\xCC\x81"},
    {0x0587, "\xD4\xB5\xD5\x92"}, {0x1E96, "\x48\xCC\xB1"}, {0x1E97, "\x54\xCC\x88"},
    {0x1E98, "\x57\xCC\x8A"}, {0x1E99, "\x59\xCC\x8A"}, {0x1E9A, "\x41\xCA\xBE"},
    {0x1F50, "\xCE\xA5\xCC\x93"}, {0x1F52, "\xCE\xA5\xCC\x93\xCC\x80"},
    {0x1F54, "\xCE\xA5\xCC\x93\xCC\x81"}, {0x1F56, "\xCE\xA5\xCC\x93\xCD\x82"},
    {0x1F80, "\xE1\xBC\x88\xCE\x99"}, {0x1F81, "\xE1\xBC\x89\xCE\x99"},
    {0x1F82, "\xE1\xBC\x8A\xCE\x99"}, {0x1F83, "\xE1\xBC\x8B\xCE\x99"},
    {0x1F84, "\xE1\xBC\x8C\xCE\x99"}, {0x1F85, "\xE1\xBC\x8D\xCE\x99"},
    {0x1F86, "\xE1\xBC\x8E\xCE\x99"}, {0x1F87, "\xE1\xBC\x8F\xCE\x99"},
    {0x1F88, "\xE1\xBC\x88\xCE\x99"}, {0x1F89, "\xE1\xBC\x89\xCE\x99"},
    {0x1F8A, "\xE1\xBC\x8A\xCE\x99"}, {0x1F8B, "\xE1\xBC\x8B\xCE\x99"},
    {0x1F8C, "\xE1\xBC\x8C\xCE\x99"}, {0x1F8D, "\xE1\xBC\x8D\xCE\x99"},
    {0x1F8E, "\xE1\xBC\x8E\xCE\x99"}, {0x1F8F, "\xE1\xBC\x8F\xCE\x99"},
    {0x1F90, "\xE1\xBC\xA8\xCE\x99"}, {0x1F91, "\xE1\xBC\xA9\xCE\x99"},
    {0x1F92, "\xE1\xBC\xAA\xCE\x99"}, {0x1F93, "\xE1\xBC\xAB\xCE\x99"},
    {0x1F94, "\xE1\xBC\xAC\xCE\x99"}, {0x1F95, "\xE1\xBC\xAD\xCE\x99"},
    {0x1F96, "\xE1\xBC\xAE\xCE\x99"}, {0x1F97, "\xE1\xBC\xAF\xCE\x99"},
    {0x1F98, "\xE1\xBC\xA8\xCE\x99"}, {0x1F99, "\xE1\xBC\xA9\xCE\x99"},
    {0x1F9A, "\xE1\xBC\xAA\xCE\x99"}, {0x1F9B, "\xE1\xBC\xAB\xCE\x99"},
    {0x1F9C, "\xE1\xBC\xAC\xCE\x99"}, {0x1F9D, "\xE1\xBC\xAD\xCE\x99"},
    {0x1F9E, "\xE1\xBC\xAE\xCE\x99"}, {0x1F9F, "\xE1\xBC\xAF\xCE\x99"},
    {0x1FA0, "\xE1\xBD\xA8\xCE\x99"}, {0x1FA1, "\xE1\xBD\xA9\xCE\x99"},
    {0x1FA2, "\xE1\xBD\xAA\xCE\x99"}, {0x1FA3, "\xE1\xBD\xAB\xCE\x99"},
    {0x1FA4, "\xE1\xBD\xAC\xCE\x99"}, {0x1FA5, "\xE1\xBD\xAD\xCE\x99"},
    {0x1FA6, "\xE1\xBD\xAE\xCE\x99"}, {0x1FA7, "\xE1\xBD\xAF\xCE\x99"},
    {0x1FA8, "\xE1\xBD\xA8\xCE\x99"}, {0x1FA9, "\xE1\xBD\xA9\xCE\x99"},
    {0x1FAA, "\xE1\xBD\xAA\xCE\x99"}, {0x1FAB, "\xE1\xBD\xAB\xCE\x99"},
    {0x1FAC, "\xE1\xBD\xAC\xCE\x99"}, {0x1FAD, "\xE1\xBD\xAD\xCE\x99"},
    {0x1FAE, "\xE1\xBD\xAE\xCE\x99"}, {0x1FAF, "\xE1\xBD\xAF\xCE\x99"},
    {0x1FB2, "\xE1\xBE\xBA\xCE\x99"}, {0x1FB3, "\xCE\x91\xCE\x99"}, {0x1FB4, "\xCE\x86\xCE\x99"},
    {0x1FB6, "\xCE\x91\xCD\x82"}, {0x1FB7, "\xCE\x91\xCD\x82\xCE\x99"},
    {0x1FBC, "\xCE\x91\xCE\x99"}, {0x1FC2, "\xE1\xBF\x8A\xCE\x99"}, {0x1FC3, "\xCE\x97\xCE\x99"},
    {0x1FC4, "\xCE\x89\xCE\x99"}, {0x1FC6, "\xCE\x97\xCD\x82"},
    {0x1FC7, "\xCE\x97\xCD\x82\xCE\x99"}, {0x1FCC, "\xCE\x97\xCE\x99"},
    {0x1FD2, "\xCE\x99\xCC\x88\xCC\x80"}, {0x1FD3, "\xCE\x99\xCC\x88\xCC\x81"},
    {0x1FD6, "\xCE\x99\xCD\x82"}, {0x1FD7, "\xCE\x99\xCC\x88\xCD\x82"},
    {0x1FE2, "\xCE\xA5\xCC\x88\xCC\x80"}, {0x1FE3, "\xCE\xA5\xCC\x88\xCC\x81"},
    {0x1FE4, "\xCE\xA1\xCC\x93"}, {0x1FE6, "\xCE\xA5\xCD\x82"},
    {0x1FE7, "\xCE\xA5\xCC\x88\xCD\x82"}, {0x1FF2, "\xE1\xBF\xBA\xCE\x99"},
    {0x1FF3, "\xCE\xA9\xCE\x99"}, {0x1FF4, "\xCE\x8F\xCE\x99"}, {0x1FF6, "\xCE\xA9\xCD\x82"},
    {0x1FF7, "\xCE\xA9\xCD\x82\xCE\x99"}, {0x1FFC, "\xCE\xA9\xCE\x99"}, {0xFB00, "\x46\x46"},
    {0xFB01, "\x46\x49"}, {0xFB02, "\x46\x4C"}, {0xFB03, "\x46\x46\x49"}, {0xFB04, "\x46\x46\x4C"},
    {0xFB05, "\x53\x54"}, {0xFB06, "\x53\x54"}, {0xFB13, "\xD5\x84\xD5\x86"},
    {0xFB14, "\xD5\x84\xD4\xB5"}, {0xFB15, "\xD5\x84\xD4\xBB"}, {0xFB16, "\xD5\x8E\xD5\x86"},
    {0xFB17, "\xD5\x84\xD4\xBD"},
};

// A C.UTF-8 locale object of our own: setlocale would change the whole process.
locale_t utf8_ctype_locale() {
  // Created once, on the first call, and kept for the life of the process. newlocale answers a
  // zero locale when it fails, which append_upper tests for.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

// Looks in kMultiUpper first, because towupper_l can answer just one character, and goes to the
// locale for the rest.
void append_upper(char32_t cp, std::string* out) {
  auto multi = std::lower_bound(std::begin(kMultiUpper), std::end(kMultiUpper), cp,
                                [](const MultiUpper& entry, char32_t key) { return entry.cp < key; });
  // lower_bound stops at the first entry not below cp, which may be a different character or the
  // end of the table, so both are checked.
  if (multi != std::end(kMultiUpper) && multi->cp == cp) {
    *out += multi->upper;
    return;
  }
  locale_t locale = utf8_ctype_locale();
  if (locale != locale_t{}) {
    // towupper_l returns a character without an upper case unchanged, so digits and ideographs
    // pass straight through.
    append_utf8(static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), locale)), out);
  } else {
    // Without the locale, ASCII letters are still raised and other characters are kept as they
    // are.
    append_utf8(cp >= 'a' && cp <= 'z' ? cp - 'a' + 'A' : cp, out);
  }
}

// The canonical path, or the system's text. realpath rather than fs::canonical, which answers
// "Invalid argument" for an empty path where the system says the file does not exist.
PathResult canonical_path(const std::string& path) {
  // With a null buffer realpath allocates the result with malloc, so it has to be released with
  // free, not delete.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  // errno is read straight away, before another library call can change it.
  if (!resolved) return PathResult::Error(os_error_text(errno));
  return PathResult::Ok(fs::path(resolved.get()));
}

// realpath needs each component to exist, so a missing project folder fails here, with a prefix
// that tells the user which path was at fault.
PathResult canonical_project_root(const std::string& project_root) {
  PathResult root = canonical_path(project_root);
  if (!root.ok()) return PathResult::Error("Invalid project root: " + root.error());
  return root;
}

// A target folder text is refused when it could climb, uses "\\", or has an empty or "." piece.
bool plain_folder_text(std::string_view dir) {
  // The test for ".." is on the text, not on whole pieces, so a harmless-looking "x..y" is refused
  // as well.
  if (dir.find("..") != std::string_view::npos || dir.find('\\') != std::string_view::npos) {
    return false;
  }
  // Takes one piece per round. "public//images" yields "public" and then an empty piece, which is
  // refused; a trailing "/" leaves an empty last piece and fails the same way, as does an empty
  // text.
  for (;;) {
    size_t slash = dir.find('/');
    std::string_view piece = dir.substr(0, slash);
    if (piece.empty() || piece == ".") return false;
    if (slash == std::string_view::npos) return true;
    dir.remove_prefix(slash + 1);
  }
}

// safe_src_images_path once the root is canonical.
PathResult images_path_under(const fs::path& root, std::string_view collection,
                             std::string_view slug, std::string_view file_name) {
  // Both become one folder name each. A piece with a "/" would add levels, and an absolute piece
  // would make the path join below drop everything before it.
  if (!is_plain_name(collection) || !is_plain_name(slug)) {
    return PathResult::Error("Invalid collection or slug.");
  }
  std::optional<std::string_view> name = last_path_component(file_name);
  // last_path_component already rules out a final ".."; this also refuses names that merely
  // contain it, such as "a..b.png".
  if (!name || !is_valid_utf8(*name) || name->find("..") != std::string_view::npos) {
    return PathResult::Error("Invalid file name.");
  }
  fs::path images = root / "src" / "images";
  fs::path target = images / collection / slug / *name;
  // Checks the joined result as a whole, in addition to the checks on its parts.
  if (!path_is_within(target, images)) return PathResult::Error("Path escapes images directory.");
  return PathResult::Ok(target);
}

// The path's text below root with "/" separators, or nothing when it is not below root.
std::optional<std::string> text_below(const fs::path& path, const fs::path& root) {
  // The loop below relies on this: it steps over as many components as root has, which would run
  // past the end of a path that is not below root.
  if (!path_is_within(path, root)) return std::nullopt;
  auto inner = path.begin();
  for (auto outer = root.begin(); outer != root.end(); ++outer) ++inner;
  fs::path rest;
  for (; inner != path.end(); ++inner) rest /= *inner;
  std::string text = to_valid_utf8(rest.native());
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// Candidate n of the names on disk: n = 0 is the name itself, then stem-1.ext, stem-2.ext, ...
std::string candidate_name(const ImageName& name, std::string_view received, uint64_t n) {
  // Without an extension the received name is kept as it came, so "photo." keeps its dot at n = 0
  // and becomes "photo-1" at n = 1. With one, the name is rebuilt, because optimisation may have
  // replaced the extension.
  if (n == 0) return name.extension.empty() ? std::string(received) : name.stem + "." + name.extension;
  std::string numbered = name.stem + "-" + std::to_string(n);
  return name.extension.empty() ? numbered : numbered + "." + name.extension;
}

// Writes bytes under the first candidate name whose place is free, as a new file: an occupied
// name (a broken link too) is never overwritten, and no link on the way is followed. target_for
// turns a candidate name into its path below the project root, or a failure that ends the
// search. Answers the path written.
template <typename TargetFor>
Result<std::string> write_to_first_free(const RootedDir& root, const ImageName& name,
                                        std::string_view received, std::string_view bytes,
                                        const TargetFor& target_for) {
  using Written = Result<std::string>;
  // Ends at the first free name or at the first failure. A failure is not a reason to try the next
  // number, since the cause would usually be the same for each.
  for (uint64_t n = 0;; ++n) {
    Written target = target_for(candidate_name(name, received, n));
    if (!target.ok()) return target;
    // Refusing links here keeps the write inside the project: a linked folder on the way makes
    // locate fail instead of leading elsewhere.
    Result<Location> place = root.locate(target.value(), Links::kRefuse);
    if (!place.ok()) return place.status();
    // Whatever sits at the name counts, be it a file, a folder or a broken link.
    if (place.value().found) continue;
    // Folders are made only once a free name is known, so refused input leaves no empty folders
    // behind.
    Status folders = create_missing_folders(place.value());
    if (!folders.ok()) return folders.status();
    // The name was free a moment ago, but another process may have taken it since. The new file is
    // created exclusively, so that case ends in an error rather than an overwrite.
    Status written = write_new_file_at(place.value().folder.get(), place.value().name, bytes);
    if (!written.ok()) return written.status();
    return target;
  }
}

// The bytes and extension to store: the optimiser's when it succeeds, else the received ones.
struct StoredImage {
  // Owns the optimiser's output; stays empty while the received bytes are in use.
  std::string optimized_bytes;
  // Views either the caller's bytes or optimized_bytes. After optimize_into the object must stay
  // where it is, since a copy or a move could leave this view pointing at the old object's
  // storage.
  std::string_view bytes;
  ImageName name;
};

// On failure it returns before touching the image, so the received bytes and extension stay
// together.
void optimize_into(StoredImage* image) {
  Result<OptimizedImage> optimized = optimize_image_bytes(image->bytes, image->name.extension);
  if (!optimized.ok()) return;
  image->optimized_bytes = std::move(optimized.value().bytes);
  // Set after the move above, so that the view refers to the string in its final place.
  image->bytes = image->optimized_bytes;
  // The stem is kept: "Photo 1.png" is stored as "Photo 1.webp". The extension has to follow the
  // bytes, or the name would promise another format.
  image->name.extension = std::move(optimized.value().extension);
}

}  // namespace

std::optional<std::string_view> last_path_component(std::string_view path) {
  std::vector<std::string_view> pieces = slash_pieces(path);
  while (!pieces.empty() && pieces.back() == ".") pieces.pop_back();
  // A path ending in ".." names a parent folder, not a file. The answer otherwise is a view into
  // the caller's path.
  if (pieces.empty() || pieces.back() == "..") return std::nullopt;
  return pieces.back();
}

ImageName split_image_name(std::string_view file_name) {
  NameParts parts = name_parts(file_name);
  ImageName name{"image", ""};
  // Stem and extension are judged separately, so one bad part does not cost the other: "\xFF.png"
  // gives "image" and "png".
  if (parts.stem && !parts.stem->empty() && is_valid_utf8(*parts.stem)) name.stem = *parts.stem;
  if (parts.extension && is_valid_utf8(*parts.extension)) name.extension = *parts.extension;
  return name;
}

PathResult safe_src_images_path(std::string_view project_root, std::string_view collection,
                                std::string_view slug, std::string_view file_name) {
  PathResult root = canonical_project_root(std::string(project_root));
  if (!root.ok()) return root;
  return images_path_under(root.value(), collection, slug, file_name);
}

std::string alt_text_from_file_stem(std::string_view stem) {
  std::string out;
  // True while the current piece has already received its first character. It decides between
  // raising a character and copying it.
  bool in_piece = false;
  for (size_t pos = 0; pos < stem.size();) {
    size_t length;
    std::optional<char32_t> cp = decode_char(stem, pos, &length);
    // A separator writes nothing; it just closes the piece.
    if (cp && (*cp == '-' || *cp == '_' || is_white_space(*cp))) {
      in_piece = false;
    } else if (in_piece) {
      out.append(stem.substr(pos, length));
    } else {
      // The space is written when the next piece starts, so leading, trailing and repeated
      // separators leave none behind: "  a  b " becomes "A B".
      if (!out.empty()) out += ' ';
      if (cp) {
        append_upper(*cp, &out);
      } else {
        // A byte that cannot be decoded is copied and still counts as the piece's first character,
        // so the letter after it is not raised.
        out.append(stem.substr(pos, length));
      }
      in_piece = true;
    }
    pos += length;
  }
  return out.empty() ? std::string(stem) : out;
}

std::string frontmatter_url_for_rel_path(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // The prefix includes the slash, so "publicity/a.png" and a bare "public" keep their text. 7 is
  // the length of "public/".
  if (path.starts_with("public/")) path.remove_prefix(7);
  return "/" + std::string(path);
}

std::optional<fs::path> relative_path_from(const fs::path& folder, const fs::path& target) {
  if (folder.is_absolute() != target.is_absolute()) return std::nullopt;
  auto from = folder.begin();
  // Both iterators advance together over equal components. Comparing components rather than text
  // keeps "/p/a/b" and "/p/ab" from sharing more than "/p".
  auto to = target.begin();
  while (from != folder.end() && to != target.end() && *from == *to) ++from, ++to;
  fs::path relative;
  for (; from != folder.end(); ++from) {
    // An empty component comes from a trailing "/"; neither it nor "." is a level to climb.
    if (from->empty() || *from == ".") continue;
    // Leaving a ".." again would need the name of the folder it left, which the path does not
    // tell.
    if (*from == "..") return std::nullopt;
    relative /= "..";
  }
  // From /p/src/content/blog to /p/src/images/blog/post/a.png the shared part is /p/src, two
  // components remain in folder, and the result is ../../images/blog/post/a.png.
  for (; to != target.end(); ++to) relative /= *to;
  return relative;
}

Result<SaveImageResult> save_markdown_image(std::string_view project_root,
                                            std::string_view relative_content_path,
                                            std::string_view file_name, std::string_view bytes,
                                            bool optimize) {
  using Saved = Result<SaveImageResult>;
  std::string root_text = trim_whitespace(project_root);
  Result<ProjectFolders> folders = open_project_folders(root_text);
  if (!folders.ok()) return folders.status();
  const RootedDir& root = folders.value().project;
  // Filled in by safe_content_file_path with the root that the entry's path is relative to; used
  // only after that call has succeeded.
  const RootedDir* entry_root = nullptr;
  Result<Location> entry = safe_content_file_path(folders.value().content, relative_content_path, &entry_root);
  if (!entry.ok()) return entry.status();

  // pieces holds views into this string, so it has to stay alive and unchanged while they are
  // used.
  std::string content_path = trim_whitespace(relative_content_path);
  std::vector<std::string_view> pieces = slash_pieces(content_path);
  // An entry needs a collection and a file, so "blog" alone is refused.
  if (pieces.size() < 2) return Saved::Error("Invalid content path.");
  std::string collection(pieces.front());
  // Just the first and last pieces count: docs/guides/intro.mdx stores its pictures under
  // src/images/docs/intro, without "guides".
  std::optional<std::string_view> slug_stem = name_parts(pieces.back()).stem;
  std::string slug = slug_stem && !slug_stem->empty() && is_valid_utf8(*slug_stem)
                         ? std::string(*slug_stem)
                         : "post";

  if (has_control_characters(file_name)) return Saved::Error(kControlCharacterMessage);
  std::optional<std::string_view> received = last_path_component(file_name);
  if (!received || !is_valid_utf8(*received)) return Saved::Error("Invalid file name.");
  StoredImage image{{}, bytes, split_image_name(*received)};
  // Has to come before the search for a name, which uses the extension the image ends up with.
  if (optimize) optimize_into(&image);

  const fs::path& root_path = root.path();
  Result<std::string> target = write_to_first_free(
      root, image.name, *received, image.bytes, [&](const std::string& name) -> Result<std::string> {
        // Runs the checks of safe_src_images_path on each candidate before it is located. Only
        // success or failure is used; the path below the root is built as text for RootedDir.
        PathResult path = images_path_under(root_path, collection, slug, name);
        if (!path.ok()) return path.status();
        return Result<std::string>::Ok("src/images/" + collection + "/" + slug + "/" + name);
      });
  if (!target.ok()) return target.status();
  std::optional<std::string> image_path = text_below(root_path / target.value(), root_path);
  if (!image_path) return Saved::Error("Path error.");

  // The link is resolved from the folder that holds the entry, so it starts there and not at the
  // project root.
  fs::path entry_folder = (entry_root->path() / entry.value().path).parent_path();
  std::optional<fs::path> relative = relative_path_from(entry_folder, root_path / target.value());
  if (!relative) return Saved::Error("Could not compute relative path.");
  std::string link = to_valid_utf8(relative->native());
  std::replace(link.begin(), link.end(), '\\', '/');
  // The label uses the stem without its number: a second photo.png is labelled "photo" while the
  // link leads to photo-1.png.
  return Saved::Ok({std::move(*image_path), "![" + image.name.stem + "](" + link + ")"});
}

bool is_plain_folder_text(std::string_view dir) { return plain_folder_text(dir); }

Result<ImageSource> read_image_source(std::string_view source_path) {
  using Read = Result<ImageSource>;
  // The source is the file the writer chose, anywhere: links in its path are followed, but it
  // must be a regular file (a FIFO would never end).
  std::string source_text = trim_whitespace(source_path);
  if (has_control_characters(source_text)) return Read::Error(kControlCharacterMessage);
  PathResult resolved = canonical_path(source_text);
  if (!resolved.ok()) return Read::Error("Could not read source file: " + resolved.error());
  const fs::path& source = resolved.value();
  // Tested before reading, so a folder or a device is answered with an error instead of being
  // opened.
  if (!regular_file_exists(source)) return Read::Error("Source file not found.");
  Result<std::string> bytes = read_file(source);
  if (!bytes.ok()) return bytes.status();
  // Taken from the resolved path, so a picture chosen through a link gets its target's name.
  std::string name = source.filename().native();
  if (!is_valid_utf8(name)) return Read::Error("Invalid file name.");
  return Read::Ok({std::move(name), std::move(bytes.value())});
}

// Joins folder as given, without checking it; callers pass text that has gone through the plain
// folder check, as save_frontmatter_image does.
Result<StoredImageFile> store_image_in_folder(const RootedDir& project, std::string_view folder,
                                              std::string_view received, std::string_view bytes,
                                              bool optimize) {
  using Stored = Result<StoredImageFile>;
  StoredImage image{{}, bytes, split_image_name(received)};
  if (optimize) optimize_into(&image);
  Result<std::string> target = write_to_first_free(
      project, image.name, received, image.bytes, [&](const std::string& name) {
        // An empty folder adds no slash, as the result would otherwise start with "/".
        return Result<std::string>::Ok(folder.empty() ? name : std::string(folder) + "/" + name);
      });
  if (!target.ok()) return target.status();
  return Stored::Ok({std::move(target.value()), std::move(image.name)});
}

Result<SaveFrontmatterImageResult> save_frontmatter_image(std::string_view project_root,
                                                          std::string_view target_dir,
                                                          std::string_view source_path,
                                                          bool optimize) {
  using Saved = Result<SaveFrontmatterImageResult>;
  Result<RootedDir> root = open_project_dir(trim_whitespace(project_root));
  if (!root.ok()) return Saved::Error("Invalid project root: " + root.error());

  std::string dir_text = trim_whitespace(target_dir);
  if (has_control_characters(dir_text)) return Saved::Error(kControlCharacterMessage);
  // A view into dir_text, trimmed from the front by the loops below: first the slashes, then the
  // backslashes. "/\\/x" is left with "/x", whose empty first piece is then refused.
  std::string_view dir = dir_text;
  while (!dir.empty() && dir.front() == '/') dir.remove_prefix(1);
  while (!dir.empty() && dir.front() == '\\') dir.remove_prefix(1);
  if (dir.empty()) return Saved::Error("Target directory is required.");
  if (!plain_folder_text(dir)) return Saved::Error("Invalid target directory.");

  // The source is read before anything is written, so an unreadable one creates no folder in the
  // project.
  Result<ImageSource> source = read_image_source(source_path);
  if (!source.ok()) return source.status();
  Result<StoredImageFile> stored =
      store_image_in_folder(root.value(), dir, source.value().name, source.value().bytes, optimize);
  if (!stored.ok()) return stored.status();
  // Made before the path is moved into the answer below.
  std::string url = frontmatter_url_for_rel_path(stored.value().path);
  return Saved::Ok({std::move(url), alt_text_from_file_stem(stored.value().name.stem),
                    std::move(stored.value().path)});
}

}  // namespace tessaline
