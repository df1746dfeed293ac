/*
 * Splits a replacement template into literal and group pieces in one left-to-right pass, so that
 * it is parsed once and expanded for each match. Group names are kept as text and not checked
 * here; the expander's callback resolves them.
 */
#include "core/search/replace_template.h"

namespace tessaline {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Joins neighbouring literals into one piece: "a$$b" becomes the single literal "a$b". A new piece
// starts only at the beginning or after a group.
void add_literal(std::vector<TemplatePiece>& pieces, std::string_view text) {
  if (pieces.empty() || pieces.back().is_group) pieces.push_back({});
  pieces.back().literal.append(text);
}

}  // namespace

std::vector<TemplatePiece> parse_replacement_template(std::string_view text) {
  std::vector<TemplatePiece> pieces;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t dollar = text.find('$', pos);
    if (dollar == std::string_view::npos) {
      add_literal(pieces, text.substr(pos));
      break;
    }
    // This text is empty when the dollar comes first, which may leave an empty literal piece that
    // expands to nothing.
    add_literal(pieces, text.substr(pos, dollar - pos));
    pos = dollar + 1;
    if (pos < text.size() && text[pos] == '$') {
      add_literal(pieces, "$");
      ++pos;
    } else if (pos < text.size() && text[pos] == '{' &&
               text.find('}', pos + 1) != std::string_view::npos) {
      size_t close = text.find('}', pos + 1);
      pieces.push_back({{}, true, std::string(text.substr(pos + 1, close - pos - 1))});
      pos = close + 1;
    } else if (pos < text.size() && is_name_char(text[pos])) {
      size_t end = pos;
      while (end < text.size() && is_name_char(text[end])) ++end;
      pieces.push_back({{}, true, std::string(text.substr(pos, end - pos))});
      pos = end;
    } else {
      add_literal(pieces, "$");
    }
  }
  return pieces;
}

}  // namespace tessaline
