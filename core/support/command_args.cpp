#include "core/support/command_args.h"

#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <simdjson.h>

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
constexpr const char* kIntegerOrNullArray = "an array of 64-bit signed integers or nulls";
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

namespace ondemand = simdjson::ondemand;

static_assert(kCommandBodyPadding >= simdjson::SIMDJSON_PADDING);

// Builds the request's Json tree from simdjson's On-Demand parser, visiting every value once
// (On-Demand only checks what is visited, so nothing may be skipped). An array made only of
// integers 0 to 255 becomes a byte string: a 10 MB image is 35 MB of digits, which as one Json
// value per byte would take ten times its size. Recursion is one call per level and stops at
// kMaxJsonDepth, so a crafted body of thousands of levels cannot exhaust the stack.
class TreeBuilder {
 public:
  // depth: the arrays and objects around value.
  bool build(ondemand::value& value, size_t depth, Json& out);
  // Whether building stopped at a level beyond kMaxJsonDepth.
  bool too_deep() const { return too_deep_; }

 private:
  bool build_array(ondemand::value& value, size_t depth, Json& out);
  bool build_object(ondemand::value& value, size_t depth, Json& out);
  bool build_number(ondemand::value& value, Json& out);
  bool build_scalar(ondemand::value& value, ondemand::json_type type, Json& out);
  bool beyond_limit(size_t depth) {
    if (depth > kMaxJsonDepth) too_deep_ = true;
    return too_deep_;
  }

  bool too_deep_ = false;
};

bool TreeBuilder::build(ondemand::value& value, size_t depth, Json& out) {
  ondemand::json_type type;
  if (value.type().get(type) != simdjson::SUCCESS) return false;
  switch (type) {
    case ondemand::json_type::array:
      return build_array(value, depth + 1, out);
    case ondemand::json_type::object:
      return build_object(value, depth + 1, out);
    default:
      return build_scalar(value, type, out);
  }
}

Json plain_array(const std::vector<uint8_t>& bytes) {
  Json array = Json::array();
  for (uint8_t byte : bytes) array.push_back(byte);
  return array;
}

bool TreeBuilder::build_array(ondemand::value& value, size_t depth, Json& out) {
  if (beyond_limit(depth)) return false;
  ondemand::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) return false;
  std::vector<uint8_t> bytes;
  bool bytes_only = true;
  for (auto next : array) {
    ondemand::value element;
    if (next.get(element) != simdjson::SUCCESS) return false;
    if (bytes_only) {
      // A failed read leaves the element unread, so the general path below still sees it.
      uint64_t number = 0;
      bool is_number = element.get_uint64().get(number) == simdjson::SUCCESS;
      if (is_number && number <= 255) {
        bytes.push_back(static_cast<uint8_t>(number));
        continue;
      }
      out = plain_array(bytes);
      bytes_only = false;
      if (is_number) {
        out.push_back(number);
        continue;
      }
    }
    Json item;
    if (!build(element, depth, item)) return false;
    out.push_back(std::move(item));
  }
  if (bytes_only) out = Json::binary(std::move(bytes));
  return true;
}

bool TreeBuilder::build_object(ondemand::value& value, size_t depth, Json& out) {
  if (beyond_limit(depth)) return false;
  ondemand::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return false;
  out = Json::object();
  for (auto next : object) {
    ondemand::field field;
    std::string_view key;
    if (std::move(next).get(field) != simdjson::SUCCESS ||
        field.unescaped_key().get(key) != simdjson::SUCCESS) {
      return false;
    }
    std::string name(key);
    Json item;
    if (!build(field.value(), depth, item)) return false;
    out[name] = std::move(item);  // a repeated key keeps its first place and its last value
  }
  return true;
}

// Digits before any exponent.
size_t mantissa_digits(std::string_view token) {
  size_t digits = 0;
  for (char c : token) {
    if (c == 'e' || c == 'E') break;
    if (c >= '0' && c <= '9') ++digits;
  }
  return digits;
}

bool TreeBuilder::build_number(ondemand::value& value, Json& out) {
  std::string_view token = value.raw_json_token();
  ondemand::number number;
  // simdjson 3.0.1 misreads some numbers of more than 18 digits (0 for 1000000000.000000001)
  // and refuses integers beyond 64 bits: those few go to nlohmann, whose answer is the rule.
  if (mantissa_digits(token) > 18 || value.get_number().get(number) != simdjson::SUCCESS) {
    // nlohmann stops reading at a NUL, so only number characters may reach it.
    if (token.find_first_not_of("0123456789+-.eE \t\n\r") != std::string_view::npos) return false;
    Json exact = Json::parse(token, nullptr, false);
    if (!exact.is_number()) return false;
    out = std::move(exact);
    return true;
  }
  switch (number.get_number_type()) {
    case ondemand::number_type::signed_integer:
      // Written without a minus sign, nlohmann makes an integer unsigned; so do we.
      if (token.front() == '-') {
        out = number.get_int64();
      } else {
        out = static_cast<uint64_t>(number.get_int64());
      }
      return true;
    case ondemand::number_type::unsigned_integer:
      out = number.get_uint64();
      return true;
    case ondemand::number_type::floating_point_number:
      out = number.get_double();
      return true;
  }
  return false;
}

bool TreeBuilder::build_scalar(ondemand::value& value, ondemand::json_type type, Json& out) {
  switch (type) {
    case ondemand::json_type::number:
      return build_number(value, out);
    case ondemand::json_type::string: {
      std::string_view text;
      if (value.get_string().get(text) != simdjson::SUCCESS) return false;
      out = std::string(text);
      return true;
    }
    case ondemand::json_type::boolean: {
      bool flag = false;
      if (value.get_bool().get(flag) != simdjson::SUCCESS) return false;
      out = flag;
      return true;
    }
    case ondemand::json_type::null: {
      bool is_null = false;
      if (value.is_null().get(is_null) != simdjson::SUCCESS || !is_null) return false;
      out = nullptr;
      return true;
    }
    default:
      return false;
  }
}

const char* const kNotAnObject = "The request body must be a JSON object.";

// text has simdjson's padding readable past its end. Nothing here throws: simdjson is used
// through its error codes and nlohmann only through its non-throwing calls.
Result<Json> parse_with(ondemand::parser& parser, simdjson::padded_string_view text) {
  ondemand::document document;
  ondemand::value root;
  // A scalar body fails here too: simdjson keeps scalar documents out of values.
  if (parser.iterate(text).get(document) != simdjson::SUCCESS ||
      document.get_value().get(root) != simdjson::SUCCESS) {
    return Result<Json>::Error(kNotAnObject);
  }
  TreeBuilder builder;
  Json tree;
  if (!builder.build(root, 0, tree)) {
    if (builder.too_deep()) {
      return Result<Json>::Error("The request body nests deeper than " +
                                 std::to_string(kMaxJsonDepth) + " levels.");
    }
    return Result<Json>::Error(kNotAnObject);
  }
  // Anything after the first value is trailing garbage; at the end there is no location.
  bool at_end = document.current_location().error() == simdjson::OUT_OF_BOUNDS;
  if (!at_end || !tree.is_object()) return Result<Json>::Error(kNotAnObject);
  return Result<Json>::Ok(std::move(tree));
}

// One parser kept between calls, as simdjson advises: fresh buffers cost more to fault in than
// the parse itself (a 35 MB image body: about 90 ms warm, 440 ms cold on these machines). Its
// buffers fit the largest body it has seen, about four bytes of index per bracket, comma and
// value, so a dropped image leaves some 80 MB behind; the next ordinary call (a save, a
// listing) shrinks it back, so images dropped together share warm buffers and the memory is not
// held for the session. A call that finds the parser busy, or brings a body over
// kKeptParserMaxBytes, parses with a parser of its own.
struct KeptParser {
  std::mutex mutex;
  ondemand::parser parser;
};
constexpr size_t kKeptParserMaxBytes = 64 << 20;
constexpr size_t kOrdinaryBodyBytes = 1 << 20;

Result<Json> parse_padded(simdjson::padded_string_view text) {
  static KeptParser* const kept = new KeptParser();  // never destroyed: calls may outlive main
  std::unique_lock<std::mutex> lock(kept->mutex, std::try_to_lock);
  if (lock.owns_lock() && text.length() <= kKeptParserMaxBytes) {
    ondemand::parser& parser = kept->parser;
    if (text.length() <= kOrdinaryBodyBytes && parser.capacity() > kOrdinaryBodyBytes) {
      // A failed shrink leaves the parser unallocated; iterate() allocates what it needs.
      simdjson::error_code shrunk = parser.allocate(kOrdinaryBodyBytes, parser.max_depth());
      (void)shrunk;
    }
    return parse_with(parser, text);
  }
  ondemand::parser own;
  return parse_with(own, text);
}

// The value with every compact byte array turned back into an array of numbers.
Json plain_json(const Json& value) {
  if (value.is_binary()) return plain_array(value.get_binary());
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

Result<Json> parse_command_arguments(const std::string& body) {
  if (body.empty()) return Result<Json>::Ok(Json::object());
  // simdjson reads up to kCommandBodyPadding bytes past the text (never acting on them). A
  // string's spare capacity is its own memory, as simdjson's own padded_string_view(std::string)
  // takes it, so a body read with room to spare (35 MB for a 10 MB image) is not copied.
  if (body.capacity() - body.size() >= kCommandBodyPadding) {
    return parse_padded(simdjson::padded_string_view(body.data(), body.size(), body.capacity()));
  }
  simdjson::padded_string copy(body);
  return parse_padded(copy);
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

std::vector<std::string> CommandArgs::strings(const char* key, size_t max_count) {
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
  if (value->size() > max_count) {
    fail(key, "invalid length " + std::to_string(value->size()) + ", expected at most " +
                  std::to_string(max_count) + " strings");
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

std::optional<std::vector<std::optional<int64_t>>> CommandArgs::optional_integers_or_nulls(const char* key) {
  const Json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  std::vector<std::optional<int64_t>> out;
  if (value->is_binary()) {  // an array of small integers
    out.assign(value->get_binary().begin(), value->get_binary().end());
    return out;
  }
  if (!value->is_array()) {
    fail(key, invalid_type(*value, kIntegerOrNullArray));
    return std::nullopt;
  }
  out.reserve(value->size());
  for (size_t i = 0; i < value->size(); ++i) {
    const Json& element = (*value)[i];
    int64_t number = 0;
    if (element.is_null()) {
      out.push_back(std::nullopt);
    } else if (auto detail = read_int64(element, &number)) {
      fail(key, at_element(i, *detail + " or null"));
      return std::nullopt;
    } else {
      out.push_back(number);
    }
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
