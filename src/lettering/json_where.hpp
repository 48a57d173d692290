#pragma once
// Line and column of a problem in a JSON text, for the messages of the letter
// file readers. Positions count bytes from 1; a position is just after the
// character that revealed the problem.
#include <optional>
#include <string>
#include <string_view>

namespace lettering::json_where {

struct Pos {
  std::size_t line = 1;
  std::size_t column = 0;
};

// " at line L column C".
std::string suffix(Pos p);

// The first key repeated within one object: "duplicate field `k`" with its position.
std::optional<std::string> duplicate_key(std::string_view text);

// Where the value at a reader's key path ("pieces[0].shape.Satin") lies: after
// its closing brace when `at_end` (a missing field), otherwise after the
// value's first character (containers) or its last (scalars). A path that
// cannot be followed gives the deepest value reached.
Pos locate(std::string_view text, std::string_view path, bool at_end);

}  // namespace lettering::json_where
