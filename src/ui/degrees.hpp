#pragma once
// Angles as the read-outs show them.
#include <string>

namespace ui::widgets {

// An angle in degrees rounded to `decimals`, turned into (-180, 180] and
// shown with the degree sign; zero never carries a minus sign.
std::string degrees_text(double degrees, int decimals = 0);

}  // namespace ui::widgets
