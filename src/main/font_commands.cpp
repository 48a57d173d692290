/*
 * Carries out the three stitch-font subcommands: each turns its arguments into one fontgen call
 * and reports the outcome. The font or folder is read from args[1] and the destination from
 * args[2], by position, so both must be present before a command is called. Options fall back to
 * the defaults below. Failures travel back as text for the caller to show; the two commands that
 * build a font print one line on success, while the preview only writes its picture.
 */
#include "main/font_commands.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "document/pipeline.hpp"
#include "fontgen/inkstitch.hpp"
#include "fontgen/make_font.hpp"
#include "fontgen/preview.hpp"
#include "text/printable.hpp"

namespace cli {
namespace {

constexpr double DEFAULT_HEIGHT_MM = 10.0;
// Letters taller than this fit no hoop; beyond it a height is a mistake.
constexpr double MAX_HEIGHT_MM = 1000.0;
constexpr std::string_view DEFAULT_LICENSE = "See the source font's licence.";
// Capitals, small letters, digits and the marks lettering needs most.
constexpr std::string_view DEFAULT_CHARS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;!?'\"&-+/()#@";
// These are real line breaks already, so with_line_breaks passes this text through unchanged.
constexpr std::string_view DEFAULT_PREVIEW =
    "ABCDEFGHIJKLM\nNOPQRSTUVWXYZ\nabcdefghijklm\nnopqrstuvwxyz\n0123456789 .,:;!?&-";

// Writes by length, so a percent sign or zero byte in a name is plain data; the flush makes the
// line appear at once even when stdout is a pipe.
void print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// A typed "\n" (backslash, n) becomes a line break.
std::string with_line_breaks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds test keeps a lone backslash at the end as text. The four typed characters A,
    // backslash, n, B become three: A, a line break, B.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The --height option: its default when absent; refused unless a number of
// millimetres above 0 and within the largest letter height.
std::expected<double, std::string> height_option(const Args& args) {
  const auto text = opt_text(args, "--height");
  if (!text) return DEFAULT_HEIGHT_MM;
  const auto v = parse_number(*text);
  // Written as !(v > 0) so that NaN, which fails every comparison, is refused too; 1000 itself
  // passes.
  if (!v || !(*v > 0.0) || *v > MAX_HEIGHT_MM) {
    return std::unexpected("--height must be a number of millimetres above 0 and at most 1000, not \"" +
                           text::printable(*text) + "\"");
  }
  return *v;
}

}  // namespace

std::string shortest_decimal(double v) {
  // Without an exponent the longest double needs well over 300 characters, which 512 holds.
  std::array<char, 512> buf{};
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(v);
  return std::string(buf.data(), end);
}

std::expected<void, std::string> make_font_command(const Args& args) {
  fontgen::FontRequest r;
  r.font = args[1];
  r.chars = opt_text(args, "--chars").value_or(std::string(DEFAULT_CHARS));
  r.name = opt_text(args, "--name").value_or(fontgen::path_stem(args[1]));
  r.license = opt_text(args, "--license").value_or(std::string(DEFAULT_LICENSE));
  // Checked before make_stitch_font is called, so a refused height starts no font work.
  const auto height = height_option(args);
  if (!height) return std::unexpected(height.error());
  r.height = *height;
  const auto made = fontgen::make_stitch_font(r, args[2]);
  if (!made) return std::unexpected(made.error());
  print(std::to_string(*made) + " letters of " + text::printable(r.name) + " at " + shortest_decimal(r.height) + " mm \u2192 " +
        args[2] + "\n");
  return {};
}

std::expected<void, std::string> import_inkstitch_font_command(const Args& args) {
  const auto imported = fontgen::import_inkstitch(args[1], args[2]);
  if (!imported) return std::unexpected(imported.error());
  const std::string note =
      imported->left_out > 0
          ? " (" + std::to_string(imported->left_out) + " elements Velmora can't stitch were left out)"
          : "";
  print(std::to_string(imported->letters) + " letters of " + text::printable(imported->name) + " \u2192 " + args[2] + note + "\n");
  return {};
}

std::expected<void, std::string> preview_font_command(const Args& args) {
  // With an error code, canonical reports a folder that does not exist as a result instead of
  // throwing; on success the path is absolute with links resolved.
  std::error_code ec;
  const auto folder = std::filesystem::canonical(args[1], ec);
  if (ec) return std::unexpected(args[1] + ": " + ec.message());
  const std::string text = with_line_breaks(opt_text(args, "--text").value_or(std::string(DEFAULT_PREVIEW)));
  const auto height = height_option(args);
  if (!height) return std::unexpected(height.error());
  const auto plan = fontgen::preview_plan(folder.string(), text, *height);
  if (!plan) return std::unexpected(plan.error());
  return document::write_output(args[2], *plan, "preview");
}

}  // namespace cli
