#pragma once
// The verdict on an analysis that leaves nothing to sew.
#include <optional>
#include <string>

#include "autodigitize/mod/analysis.hpp"

namespace autodigitize {

// Why an analysis of artwork with visible marks leaves nothing to sew, and what
// to try, as one sentence; none when something is sewn or the artwork shows no
// marks (blank paper, a single colour, nothing opaque).
std::optional<std::string> nothing_sewn_reason(const Analysis& analysis, const AutoOpts& opts);

}  // namespace autodigitize
