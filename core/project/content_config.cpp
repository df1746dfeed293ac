#include "core/project/content_config.h"

#include <map>
#include <optional>

namespace tessaline {
namespace {

// Deeper brackets or template literals than this are refused: no real configuration comes near.
constexpr int kMostNesting = 200;

struct Token {
  enum Kind { kIdent, kPunct, kString, kOther } kind;
  std::string text;      // kIdent, kPunct: as written; kString: the value when literal is set
  bool literal = false;  // kString: a plain string (no ${}, no escapes beyond quotes)
};

bool ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The tokens of the text, comments dropped; none when templates nest too deeply.
  std::optional<std::vector<Token>> tokens() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++at_;
      } else if (text_.substr(at_, 2) == "//") {
        at_ = std::min(text_.find('\n', at_), text_.size());
      } else if (text_.substr(at_, 2) == "/*") {
        size_t end = text_.find("*/", at_ + 2);
        at_ = end == std::string_view::npos ? text_.size() : end + 2;
      } else if (c == '\'' || c == '"') {
        tokens_.push_back(quoted(c));
      } else if (c == '`') {
        std::optional<Token> token = template_literal(0);
        if (!token) return std::nullopt;
        tokens_.push_back(std::move(*token));
      } else if (c == '/' && regex_may_start()) {
        skip_regex();
        tokens_.push_back({Token::kOther, "/regex/"});
      } else if (ident_char(c)) {
        size_t start = at_;
        while (at_ < text_.size() && ident_char(text_[at_])) ++at_;
        tokens_.push_back({Token::kIdent, std::string(text_.substr(start, at_ - start))});
      } else {
        tokens_.push_back({Token::kPunct, std::string(1, c)});
        ++at_;
      }
    }
    return std::move(tokens_);
  }

 private:
  // After these a "/" starts a regular expression, not a division.
  bool regex_may_start() const {
    if (tokens_.empty()) return true;
    const Token& last = tokens_.back();
    if (last.kind == Token::kPunct) return std::string_view("(,=:[!&|?{};+-*%<>~^").find(last.text[0]) != std::string_view::npos;
    return last.kind == Token::kIdent && (last.text == "return" || last.text == "typeof");
  }

  void skip_regex() {
    bool in_class = false;
    for (++at_; at_ < text_.size() && text_[at_] != '\n'; ++at_) {
      char c = text_[at_];
      if (c == '\\') {
        ++at_;
      } else if (c == '[') {
        in_class = true;
      } else if (c == ']') {
        in_class = false;
      } else if (c == '/' && !in_class) {
        ++at_;
        break;
      }
    }
    while (at_ < text_.size() && ident_char(text_[at_])) ++at_;  // flags
  }

  // A '...' or "..." string; at_ is on its quote.
  Token quoted(char quote) {
    Token token{Token::kString, "", true};
    for (++at_; at_ < text_.size() && text_[at_] != quote && text_[at_] != '\n'; ++at_) {
      take_char(token);
    }
    ++at_;
    return token;
  }

  // The character at at_ into token: an escape other than a quote or backslash makes it no
  // plain string (its value would take JavaScript's rules to work out).
  void take_char(Token& token) {
    char c = text_[at_];
    if (c == '\\' && at_ + 1 < text_.size()) {
      char next = text_[++at_];
      if (next == '\\' || next == '\'' || next == '"' || next == '`' || next == '/') {
        token.text += next;
      } else {
        token.literal = false;
      }
      return;
    }
    token.text += c;
  }

  // A `...` template; at_ is on its backquote. Its ${} parts are skipped, braces and nested
  // templates counted.
  std::optional<Token> template_literal(int depth) {
    if (depth > kMostNesting) return std::nullopt;
    Token token{Token::kString, "", true};
    for (++at_; at_ < text_.size() && text_[at_] != '`'; ++at_) {
      if (text_.substr(at_, 2) != "${") {
        take_char(token);
        continue;
      }
      token.literal = false;
      int braces = 0;
      for (at_ += 2; at_ < text_.size(); ++at_) {
        char c = text_[at_];
        if (c == '`') {
          if (!template_literal(depth + 1)) return std::nullopt;
          --at_;
        } else if (c == '\'' || c == '"') {
          quoted(c);
          --at_;
        } else if (c == '{') {
          ++braces;
        } else if (c == '}' && braces-- == 0) {
          break;
        }
      }
    }
    ++at_;
    return token;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::vector<Token> tokens_;
};

// For each opening bracket the index of its closing one (npos when unclosed); none when
// brackets nest too deeply.
std::optional<std::vector<size_t>> match_brackets(const std::vector<Token>& tokens) {
  std::vector<size_t> closing(tokens.size(), std::string::npos);
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Token::kPunct) continue;
    char c = tokens[i].text[0];
    if (c == '(' || c == '{' || c == '[') {
      open.push_back(i);
      if (open.size() > kMostNesting) return std::nullopt;
    } else if ((c == ')' || c == '}' || c == ']') && !open.empty()) {
      closing[open.back()] = i;
      open.pop_back();
    }
  }
  return closing;
}

class ConfigReader {
 public:
  ConfigReader(const std::vector<Token>& tokens, const std::vector<size_t>& closing)
      : tokens_(tokens), closing_(closing) {}

  std::vector<DeclaredCollection> collections() {
    std::map<std::string, DeclaredCollection> declared;  // by variable name
    std::vector<DeclaredCollection> exported;
    for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
      if (!is_ident(i, "defineCollection") || !is_punct(i + 1, '(')) continue;
      if (i >= 2 && is_punct(i - 1, '=') && tokens_[i - 2].kind == Token::kIdent) {
        declared[tokens_[i - 2].text] = declaration_at(i + 1);
      }
    }
    std::optional<size_t> object = export_object();
    if (!object) return exported;
    // Entries of the export: `name`, `name: variable`, `name: defineCollection(...)`.
    const size_t end = closing_[*object];
    for (size_t i = *object + 1; i < end; i = next_entry(i, end)) {
      if (tokens_[i].kind != Token::kIdent && !(tokens_[i].kind == Token::kString && tokens_[i].literal)) continue;
      DeclaredCollection collection;
      if (is_punct(i + 1, ':') && is_ident(i + 2, "defineCollection") && is_punct(i + 3, '(')) {
        collection = declaration_at(i + 3);
      } else if (is_punct(i + 1, ':') && i + 2 < end && tokens_[i + 2].kind == Token::kIdent &&
                 declared.count(tokens_[i + 2].text)) {
        collection = declared[tokens_[i + 2].text];
      } else if ((is_punct(i + 1, ',') || i + 1 == end) && declared.count(tokens_[i].text)) {
        collection = declared[tokens_[i].text];
      }
      collection.name = tokens_[i].text;
      exported.push_back(std::move(collection));
    }
    return exported;
  }

 private:
  bool is_ident(size_t i, std::string_view text) const {
    return i < tokens_.size() && tokens_[i].kind == Token::kIdent && tokens_[i].text == text;
  }
  bool is_punct(size_t i, char c) const {
    return i < tokens_.size() && tokens_[i].kind == Token::kPunct && tokens_[i].text[0] == c;
  }

  // Past the end of the bracket opened at i (or i + 1 when it opens none).
  size_t past(size_t i) const {
    return closing_[i] != std::string::npos && closing_[i] > i ? closing_[i] + 1 : i + 1;
  }

  // The index after the "," that ends the object entry starting at i (end when none does).
  size_t next_entry(size_t i, size_t end) const {
    while (i < end && !is_punct(i, ',')) i = is_punct(i, '(') || is_punct(i, '{') || is_punct(i, '[') ? past(i) : i + 1;
    return std::min(i + 1, end);
  }

  // The `{` of `collections = {`, the site's export (or the object it exports by name).
  std::optional<size_t> export_object() const {
    for (size_t i = 0; i + 2 < tokens_.size(); ++i) {
      if (is_ident(i, "collections") && is_punct(i + 1, '=') && is_punct(i + 2, '{') &&
          closing_[i + 2] != std::string::npos) {
        return i + 2;
      }
    }
    return std::nullopt;
  }

  // The value of `key:` directly inside the object opened at object, as a token index.
  std::optional<size_t> member(size_t object, std::string_view key) const {
    const size_t end = closing_[object];
    if (end == std::string::npos) return std::nullopt;
    for (size_t i = object + 1; i < end; i = next_entry(i, end)) {
      bool named = is_ident(i, key) || (tokens_[i].kind == Token::kString && tokens_[i].text == key);
      if (named && is_punct(i + 1, ':') && i + 2 < end) return i + 2;
    }
    return std::nullopt;
  }

  // The string literal of `key:` in the object at object, when it is one.
  std::optional<std::string> literal_member(size_t object, std::string_view key) const {
    std::optional<size_t> value = member(object, key);
    if (!value || tokens_[*value].kind != Token::kString || !tokens_[*value].literal) return std::nullopt;
    size_t after = *value + 1;
    if (after < tokens_.size() && !is_punct(after, ',') && !is_punct(after, '}')) return std::nullopt;  // 'a' + b
    return tokens_[*value].text;
  }

  // The collection declared by the defineCollection call whose "(" is at call.
  DeclaredCollection declaration_at(size_t call) const {
    DeclaredCollection collection;
    if (!is_punct(call + 1, '{')) return collection;
    std::optional<size_t> loader = member(call + 1, "loader");
    if (!loader) return collection;
    const size_t at = *loader;
    if (is_punct(at, '{')) {
      collection.loader = CollectionLoader::kOther;
      collection.loader_name = "object";
      return collection;
    }
    if (tokens_[at].kind != Token::kIdent || !is_punct(at + 1, '(')) return collection;  // a variable
    collection.loader_name = tokens_[at].text;
    if (collection.loader_name != "glob") {
      collection.loader = CollectionLoader::kOther;
      return collection;
    }
    if (!is_punct(at + 2, '{')) return collection;
    std::optional<std::string> base = literal_member(at + 2, "base");
    std::optional<std::string> pattern = literal_member(at + 2, "pattern");
    if (!base || !pattern) return collection;
    collection.loader = CollectionLoader::kGlob;
    collection.base = std::move(*base);
    collection.pattern = std::move(*pattern);
    return collection;
  }

  const std::vector<Token>& tokens_;
  const std::vector<size_t>& closing_;
};

}  // namespace

Result<std::vector<DeclaredCollection>> parse_content_config(std::string_view text) {
  using Parsed = Result<std::vector<DeclaredCollection>>;
  if (text.size() > kMostContentConfigBytes) return Parsed::Error("The content configuration is too large to read.");
  std::optional<std::vector<Token>> tokens = Scanner(text).tokens();
  std::optional<std::vector<size_t>> closing = tokens ? match_brackets(*tokens) : std::nullopt;
  if (!closing) return Parsed::Error("The content configuration is nested too deeply to read.");
  return Parsed::Ok(ConfigReader(*tokens, *closing).collections());
}

}  // namespace tessaline
