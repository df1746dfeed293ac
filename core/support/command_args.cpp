#include "core/support/command_args.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <random>
#include <optional>
#include <utility>
#include <vector>

namespace tessaline {
namespace {

// Names the JSON value found, as the type-mismatch details show it: string "abc", integer 5.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return "string " + to_json_text(value);
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean true" : "boolean false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer " + to_json_text(value);
    case Json::value_t::number_float:
      return "floating point " + to_json_text(value);
    case Json::value_t::null:
      return "null";
    case Json::value_t::array:
    case Json::value_t::binary:  // a byte array kept compact
      return "array";
    case Json::value_t::object:
      return "object";
    default:
      return "unsupported value";
  }
}

std::string invalid_type(const Json& found, const char* expected) {
  return "invalid type: " + describe(found) + ", expected " + expected;
}

std::string invalid_value(const Json& found, const char* expected) {
  return "invalid value: " + describe(found) + ", expected " + expected;
}

std::string at_element(size_t index, const std::string& detail) {
  return detail + " (element " + std::to_string(index) + ")";
}

constexpr const char* kString = "a string";
constexpr const char* kBoolean = "a boolean";
constexpr const char* kInteger = "a 64-bit signed integer";
constexpr const char* kStringArray = "an array of strings";
constexpr const char* kByteArray = "an array of bytes (integers 0 to 255)";
constexpr const char* kByte = "a byte (integer 0 to 255)";

// Reads a JSON integer that fits a signed 64-bit value. Fractional numbers are refused, and so
// is 1.0: only integer literals are integers.
std::optional<std::string> read_int64(const Json& value, int64_t* out) {
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    *out = value.get<int64_t>();
    return std::nullopt;
  }
  if (value.is_number_unsigned()) {
    uint64_t number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return invalid_value(value, kInteger);
    }
    *out = static_cast<int64_t>(number);
    return std::nullopt;
  }
  return invalid_type(value, kInteger);
}

// A tag no request can know: the placeholders carry it, so a string a caller sends can never be
// read as one (a forged placeholder would swap a text argument for bytes).
std::string random_tag() {
  std::random_device device;
  std::string tag;
  for (int i = 0; i < 4; ++i) {
    char piece[9];
    std::snprintf(piece, sizeof piece, "%08x", static_cast<unsigned>(device()));
    tag += piece;
  }
  return tag;
}
const std::string kPlaceholderTag = random_tag();

// The text a long byte array is replaced with before parsing: a string that starts with a NUL,
// written as its JSON escape. Bodies that already hold that escape are parsed without it.
const std::string kPlaceholder = std::string(1, '\0') + "tessaline-bytes:" + kPlaceholderTag + ":";
const std::string kPlaceholderJson = "\\u0000tessaline-bytes:" + kPlaceholderTag + ":";

// Builds the document like the library's own builder, except that an array whose elements are
// all integers 0 to 255 becomes a byte string: a 10 MB image is 35 MB of digits, which as one
// JSON value per byte would take ten times its size and most of a second to build.
class ByteArrayBuilder {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

  // extracted: the long byte arrays taken out of the text before parsing (see below).
  ByteArrayBuilder(Json& root, std::vector<std::vector<uint8_t>>* extracted)
      : dom_(root, false), extracted_(extracted) {}

  bool null() { return value() && dom_.null(); }
  bool boolean(bool v) { return value() && dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) {
    if (v >= 0 && v <= 255 && collecting()) return add_byte(static_cast<uint8_t>(v));
    return value() && dom_.number_integer(v);
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    if (v <= 255 && collecting()) return add_byte(static_cast<uint8_t>(v));
    return value() && dom_.number_unsigned(v);
  }
  bool number_float(Json::number_float_t v, const Json::string_t& text) {
    return value() && dom_.number_float(v, text);
  }
  bool string(Json::string_t& v) {
    if (!value()) return false;
    if (std::optional<size_t> index = placeholder_index(v)) {
      Json::binary_t bytes(std::move((*extracted_)[*index]));
      return dom_.binary(bytes);
    }
    return dom_.string(v);
  }
  bool binary(Json::binary_t& v) { return value() && dom_.binary(v); }
  bool start_object(std::size_t length) { return value() && deeper() && dom_.start_object(length); }
  bool key(Json::string_t& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t) {
    if (!value() || !deeper()) return false;
    arrays_.push_back({true, {}});
    return true;
  }
  bool end_array() {
    --depth_;
    Pending array = std::move(arrays_.back());
    arrays_.pop_back();
    if (!array.bytes_only) return dom_.end_array();
    Json::binary_t bytes(std::move(array.bytes));
    return dom_.binary(bytes);
  }
  bool parse_error(std::size_t position, const std::string& token,
                   const nlohmann::detail::exception& error) {
    return dom_.parse_error(position, token, error);
  }
  bool is_errored() const { return dom_.is_errored(); }
  bool too_deep() const { return too_deep_; }

 private:
  // Copying or printing a value recurses once per level: deeper bodies are refused here.
  bool deeper() {
    if (++depth_ <= kMaxJsonDepth) return true;
    too_deep_ = true;
    return false;
  }

  struct Pending {
    bool bytes_only;
    std::vector<uint8_t> bytes;
  };

  bool collecting() const { return !arrays_.empty() && arrays_.back().bytes_only; }
  bool add_byte(uint8_t byte) {
    arrays_.back().bytes.push_back(byte);
    return true;
  }
  // Any other value inside an array still collecting bytes: it becomes a plain array after
  // all, and the bytes seen so far become its first elements.
  bool value() {
    if (!collecting()) return true;
    Pending& array = arrays_.back();
    array.bytes_only = false;
    if (!dom_.start_array(static_cast<std::size_t>(-1))) return false;
    for (uint8_t byte : array.bytes) {
      if (!dom_.number_unsigned(byte)) return false;
    }
    array.bytes.clear();
    return true;
  }

  std::optional<size_t> placeholder_index(const std::string& text) const {
    if (extracted_ == nullptr || text.rfind(kPlaceholder, 0) != 0) return std::nullopt;
    size_t index = 0;
    const char* digits = text.data() + kPlaceholder.size();
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(digits, end, index);
    if (error != std::errc() || stop != end || index >= extracted_->size()) return std::nullopt;
    return index;
  }

  Dom dom_;
  std::vector<std::vector<uint8_t>>* extracted_;
  std::vector<Pending> arrays_;
  size_t depth_ = 0;
  bool too_deep_ = false;
};

// Reads "[n, n, ...]" of plain integers 0 to 255 starting at body[at] == '['. Answers the
// offset just past the ], or nothing for anything else (left to the general parser).
std::optional<size_t> read_byte_run(std::string_view body, size_t at, std::vector<uint8_t>& bytes) {
  auto skip_space = [&](size_t i) {
    while (i < body.size() && (body[i] == ' ' || body[i] == '\n' || body[i] == '\r' || body[i] == '\t')) ++i;
    return i;
  };
  size_t i = skip_space(at + 1);
  for (;;) {
    size_t start = i;
    unsigned value = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9' && i - start < 4) {
      value = value * 10 + static_cast<unsigned>(body[i] - '0');
      ++i;
    }
    size_t digits = i - start;
    if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && body[start] == '0')) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<uint8_t>(value));
    i = skip_space(i);
    if (i < body.size() && body[i] == ']') return i + 1;
    if (i >= body.size() || body[i] != ',') return std::nullopt;
    i = skip_space(i + 1);
  }
}

// Takes the long byte arrays out of the text before the JSON parser sees them: each becomes a
// placeholder string, which the builder turns back into bytes. A hand-written scan of digits is
// many times faster than the general parser on the tens of megabytes a dropped file makes.
std::string extract_byte_arrays(std::string_view body, std::vector<std::vector<uint8_t>>& arrays) {
  constexpr size_t kLongArray = 64;
  std::string text;
  size_t copied = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[') {
      std::vector<uint8_t> bytes;
      std::optional<size_t> end = read_byte_run(body, i, bytes);
      if (end && bytes.size() >= kLongArray) {
        text.append(body.substr(copied, i - copied));
        text += "\"" + kPlaceholderJson + std::to_string(arrays.size()) + "\"";
        arrays.push_back(std::move(bytes));
        copied = *end;
        i = *end - 1;
      }
    }
  }
  text.append(body.substr(copied));
  return text;
}

// The value with every compact byte array turned back into an array of numbers.
Json plain_json(const Json& value) {
  if (value.is_binary()) {
    Json array = Json::array();
    for (uint8_t byte : value.get_binary()) array.push_back(byte);
    return array;
  }
  if (value.is_array()) {
    Json array = Json::array();
    for (const Json& item : value) array.push_back(plain_json(item));
    return array;
  }
  if (value.is_object()) {
    Json object = Json::object();
    for (const auto& [key, item] : value.items()) object[key] = plain_json(item);
    return object;
  }
  return value;
}

}  // namespace

Result<Json> parse_command_arguments(std::string_view body) {
  if (body.empty()) return Result<Json>::Ok(Json::object());
  std::vector<std::vector<uint8_t>> extracted;
  std::string text;
  bool extract = body.find(kPlaceholderJson) == std::string_view::npos;
  if (extract) {
    text = extract_byte_arrays(body, extracted);
    body = text;
  }
  Json root;
  ByteArrayBuilder builder(root, extract ? &extracted : nullptr);
  bool parsed = Json::sax_parse(body.begin(), body.end(), &builder,
                                nlohmann::detail::input_format_t::json, true) &&
                !builder.is_errored();
  if (builder.too_deep()) {
    return Result<Json>::Error("The request body nests deeper than " + std::to_string(kMaxJsonDepth) +
                               " levels.");
  }
  if (!parsed || !root.is_object()) {
    return Result<Json>::Error("The request body must be a JSON object.");
  }
  return Result<Json>::Ok(std::move(root));
}

CommandArgs::CommandArgs(std::string command, const Json& args)
    : command_(std::move(command)), args_(args) {}

void CommandArgs::fail(const char* key, const std::string& detail) {
  if (!error_.empty()) return;
  error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + detail;
}

const Json* CommandArgs::optional(const char* key) {
  if (!ok() || !args_.is_object()) return nullptr;
  auto found = args_.find(key);
  if (found == args_.end() || found->is_null()) return nullptr;
  return &*found;
}

const Json* CommandArgs::required(const char* key) {
  if (!ok()) return nullptr;
  auto found = args_.is_object() ? args_.find(key) : args_.end();
  if (found == args_.end()) {
    fail(key, "command " + command_ + " missing required key " + key);
    return nullptr;
  }
  return &*found;
}

std::string CommandArgs::string(const char* key) {
  const Json* value = required(key);
  if (value == nullptr) return {};
  if (!value->is_string()) {
    fail(key, invalid_type(*value, kString));
    return {};
  }
  return value->get<std::string>();
}

bool CommandArgs::boolean(const char* key) {
  const Json* value = required(key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) {
    fail(key, invalid_type(*value, kBoolean));
    return false;
  }
  return value->get<bool>();
}

int64_t CommandArgs::integer(const char* key) {
  const Json* value = required(key);
  if (value == nullptr) return 0;
  int64_t number = 0;
  if (auto detail = read_int64(*value, &number)) {
    fail(key, *detail);
    return 0;
  }
  return number;
}

std::optional<std::string> CommandArgs::optional_string(const char* key) {
  const Json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    fail(key, invalid_type(*value, "a string or null"));
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<int64_t> CommandArgs::optional_integer(const char* key) {
  const Json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  int64_t number = 0;
  if (auto detail = read_int64(*value, &number)) {
    fail(key, *detail + " or null");
    return std::nullopt;
  }
  return number;
}

std::vector<std::string> CommandArgs::strings(const char* key) {
  const Json* value = required(key);
  if (value == nullptr) return {};
  if (value->is_binary()) {  // an array of small integers: fine only when empty
    if (!value->get_binary().empty()) {
      fail(key, at_element(0, invalid_type(Json(value->get_binary()[0]), kString)));
    }
    return {};
  }
  if (!value->is_array()) {
    fail(key, invalid_type(*value, kStringArray));
    return {};
  }
  std::vector<std::string> out;
  out.reserve(value->size());
  for (size_t i = 0; i < value->size(); ++i) {
    const Json& element = (*value)[i];
    if (!element.is_string()) {
      fail(key, at_element(i, invalid_type(element, kString)));
      return {};
    }
    out.push_back(element.get<std::string>());
  }
  return out;
}

std::vector<uint8_t> CommandArgs::bytes(const char* key) {
  const Json* value = required(key);
  if (value == nullptr) return {};
  if (value->is_binary()) return value->get_binary();
  if (!value->is_array()) {
    fail(key, invalid_type(*value, kByteArray));
    return {};
  }
  std::vector<uint8_t> out;
  out.reserve(value->size());
  for (size_t i = 0; i < value->size(); ++i) {
    const Json& element = (*value)[i];
    int64_t number = 0;
    if (read_int64(element, &number)) {
      fail(key, at_element(i, invalid_type(element, kByte)));
      return {};
    }
    if (number < 0 || number > 255) {
      fail(key, at_element(i, invalid_value(element, kByte)));
      return {};
    }
    out.push_back(static_cast<uint8_t>(number));
  }
  return out;
}

Json CommandArgs::value(const char* key) {
  const Json* found = required(key);
  return found == nullptr ? Json() : plain_json(*found);
}

}  // namespace tessaline
