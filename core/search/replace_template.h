// Replacement templates of regular-expression replace: $1, ${1}x, $name, $$.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaline {

// One piece of a parsed template: literal text, or a reference to a capture group.
struct TemplatePiece {
  std::string literal;
  bool is_group = false;
  std::string group_name;  // digits only: a group number ($0 is the whole match)
};

// Parses a template. $$ is a dollar; $ followed by the longest run of ASCII letters, digits
// and _ names a group; ${...} names a group explicitly, whatever the braces hold; any other $
// is literal and the text after it is read on as ordinary text.
std::vector<TemplatePiece> parse_replacement_template(std::string_view text);

// Expands parsed pieces for one match. group_text(name) answers a group's text, empty for a
// group that does not exist or did not take part.
template <typename GroupText>
std::string expand_replacement(const std::vector<TemplatePiece>& pieces, GroupText group_text) {
  std::string out;
  for (const TemplatePiece& piece : pieces) {
    if (piece.is_group) {
      out.append(group_text(piece.group_name));
    } else {
      out.append(piece.literal);
    }
  }
  return out;
}

}  // namespace tessaline
