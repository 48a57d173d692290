/*
 * Returns an empty glyph list for whatever lettering it is given.
 */
#include "lettering/lettering.hpp"

namespace lettering {

std::vector<Glyph> FontCache::layout_text(const design::Lettering& l) {
  (void)l;
  return {};
}

}  // namespace lettering
