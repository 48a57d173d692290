#pragma once
// The line rules shared by both placements: pen, line breaks, alignment.
#include <string>
#include <string_view>
#include <vector>

#include "design/design.hpp"
#include "lettering/lettering.hpp"

namespace lettering {

// The characters of a text; bytes that start no valid UTF-8 sequence read as U+FFFD.
std::u32string decode_text(std::string_view text);

class Lines {
 public:
  // `spacing` is the per-glyph spacing that ends every line's width.
  Lines(const design::Lettering& l, double spacing);

  // The text index of the next character (every character takes one).
  std::size_t next_index() { return index_++; }
  // The pen on the current line, in the line frame.
  geom::Pt pen() const { return {pen_x_, line_y_}; }
  void advance(double dx) { pen_x_ += dx; }
  double missing_advance() const;
  void add(Placed p) { line_.push_back(std::move(p)); }
  // Aligns the line and starts the next one lower.
  void end_line();
  // Ends the last line and gives every placed glyph.
  std::vector<Placed> finish();

 private:
  const design::Lettering& l_;
  double spacing_;
  std::size_t index_ = 0;
  double pen_x_ = 0.0;
  double line_y_ = 0.0;
  std::vector<Placed> line_;
  std::vector<Placed> out_;
};

}  // namespace lettering
