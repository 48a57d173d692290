#pragma once
// The two readers of a document's text, before the checks and repairs every
// loaded design gets (load_text in project.hpp runs both in turn).
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "design/project/project.hpp"

namespace design::project {

// A sound current document read straight from its text into the design.
// Nothing when the text needs the tree reader: any damage, another format
// version, a repeated wrapper key or anything else the cursor leaves to it.
std::optional<Loaded> read_direct(std::string_view text);

// Every version through a parsed tree; the error is the document's message.
std::expected<Loaded, std::string> read_tree(std::string_view text);

}  // namespace design::project
