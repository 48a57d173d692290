#pragma once
// `vision <image> [--mask out.png]`: what the text and subject engines can do and find.
#include <expected>
#include <string>

#include "main/args.hpp"

namespace cli {

std::expected<void, std::string> vision_command(const Args& args);

}  // namespace cli
