/*
 * Builds the job sheet as one growing string: html counts the pattern's commands once, then runs
 * the section writers in page order, each appending to the same `out`. That order is fixed,
 * because head opens the document and checklist closes it. The cell helpers add tags but escape
 * nothing, so names, codes and notes pass through xml_escape before they reach them. The preview
 * is a separate step: html doesn't render, it embeds whatever PNG bytes the Sheet already holds.
 * The Sheet, its design and its pattern are only read, and both pointers must be set.
 */
#include "formats/worksheet.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "formats/markup.hpp"
#include "imageio/imageio.hpp"
#include "preview/preview.hpp"

namespace formats::worksheet {

namespace {

// Preview resolution: sharp on paper at the page's preview width.
constexpr float PREVIEW_PX_PER_MM = 6.0f;
// Operator time per event, in minutes: 90 s per pause, 18 s per thread
// change, 4 s per trim.
constexpr double MIN_PER_PAUSE = 1.5;
constexpr double MIN_PER_CHANGE = 0.3;
constexpr double MIN_PER_TRIM = 4.0 / 60.0;
constexpr double MM_PER_INCH = 25.4;
// Stands in for a missing value. The page declares UTF-8 in its head, so this and the other
// non-ASCII literals must be compiled to UTF-8 bytes to show correctly.
constexpr std::string_view DASH = "\u2014";

// Copied raw into the style element. The class names here (sw, pause, facts, n, warn, two, check,
// top, preview, sub) are repeated as plain text in the writers below, so a rename has to be made
// in both places. The print rules keep a table row from being split over two pages.
constexpr std::string_view STYLE =
    ":root { --ink:#1d2431; --dim:#5b6475; --rule:#d9dce3; --pause:#fff4d6 }\n"
    "body { font: 13px/1.45 -apple-system, system-ui, \"Segoe UI\", sans-serif; color: var(--ink); margin: 18mm 16mm }\n"
    "h1 { font-size: 22px; margin: 0 0 2px }\n"
    "h2 { font-size: 14px; margin: 18px 0 6px; border-bottom: 1px solid var(--rule); padding-bottom: 3px }\n"
    ".sub { color: var(--dim); margin-bottom: 12px }\n"
    ".top { display: grid; grid-template-columns: 1fr 1fr; gap: 18px; align-items: start }\n"
    ".preview { border: 1px solid var(--rule); border-radius: 6px; max-width: 100% }\n"
    "table { border-collapse: collapse; width: 100% }\n"
    "td, th { text-align: left; padding: 3px 8px 3px 0; border-bottom: 1px solid var(--rule); vertical-align: top }\n"
    "th { color: var(--dim); font-weight: 600 }\n"
    "td.n { text-align: right; font-variant-numeric: tabular-nums }\n"
    "tr.pause td { background: var(--pause) }\n"
    ".facts td:first-child { color: var(--dim); width: 42% }\n"
    ".sw { display: inline-block; width: 12px; height: 12px; border-radius: 6px; border: 1px solid #0003; vertical-align: -1px }\n"
    "small { color: var(--dim) }\n"
    ".warn { color: #b0471b }\n"
    ".two { display: grid; grid-template-columns: 1fr 1fr; gap: 18px }\n"
    ".check li { list-style: \"\u2610  \" }\n"
    "@media print { body { margin: 10mm } h2 { break-after: avoid } tr { break-inside: avoid } }\n";

// Inserted without escaping, as are the checklist items, so a literal & or < in these texts would
// have to be written as an entity.
constexpr std::string_view ABOUT_FILE =
    "DST stores stitches and colour changes only: no thread colours and no separate stop command. On the machine's "
    "colour page, give each step the needle listed. Each pause is written as a colour change to the same needle, and "
    "the EOX runs straight on through same-needle steps unless the step has its Appliqu\u00e9 flag set (the frame then "
    "moves out and the machine stops) or the job runs in A/M mode.";

constexpr std::string_view CHECKLIST[] = {
    "Hooping straight and centred; design inside the hoop field",
    "Underlay holds the fabric flat; no puckering",
    "Outlines and borders line up with fills (no gaps)",
    "Satin edges full and even; small text legible",
    "Trims clean; no loose jump threads",
    "Pauses happen where listed; applique placement and cut line match",
};

struct Counts {
  std::size_t stitches = 0, trims = 0, pauses = 0, changes = 0;
};

// Jumps and the end command are listed without a default, so a compiler that checks enum switches
// can report a command added later instead of it going uncounted.
Counts count(const stitch::Pattern& p) {
  Counts c;
  for (const auto& s : p.stitches) {
    switch (s.cmd) {
      case stitch::Cmd::Stitch: ++c.stitches; break;
      case stitch::Cmd::Trim: ++c.trims; break;
      case stitch::Cmd::Stop: ++c.pauses; break;
      case stitch::Cmd::ColorChange: ++c.changes; break;
      case stitch::Cmd::Jump:
      case stitch::Cmd::End: break;
    }
  }
  return c;
}

std::string num(std::size_t n) { return std::to_string(n); }

// Adds an s for every count but one: 0 gives "0 pauses", 1 gives "1 pause". Only words with a
// regular plural fit.
std::string plural(std::size_t n, std::string_view word) {
  return num(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Takes millimetres in either case: 100 mm reads "100.0 mm", or 100 / 25.4 = "3.94 in".
std::string length(double mm, bool inches) {
  return inches ? fixed(mm / MM_PER_INCH, 2) + " in" : fixed(mm, 1) + " mm";
}

// With two hex digits per channel the span is 51 characters, well inside the buffer; a longer
// style would be cut off by snprintf, so enlarge the buffer along with the text.
std::string swatch(design::Rgb c) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "<span class=\"sw\" style=\"background:#%02x%02x%02x\"></span>", c[0], c[1], c[2]);
  return buf;
}

// The result is already escaped. Escaping it again would turn an & in the text into a visible
// "&amp;".
std::string or_dash(std::string_view s) { return s.empty() ? std::string(DASH) : xml_escape(s); }

// Folds ASCII letters only, independent of the locale; spaces and punctuation still count, so
// "ab12" matches "AB12" but not "AB 12". The size test must come first, because std::equal reads
// as many characters from b as a has.
bool same_code(std::string_view a, std::string_view b) {
  auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return low(x) == low(y); });
}

// Texts joined by `sep`, the empty ones left out.
std::string join(std::initializer_list<std::string_view> parts, std::string_view sep) {
  std::string out;
  for (auto p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// The body goes in as markup, which lets callers pass swatches and bold text; plain text has to be
// escaped by the caller.
std::string td(std::string_view body) { return "<td>" + std::string(body) + "</td>"; }
std::string td_n(std::string_view body) { return "<td class=\"n\">" + std::string(body) + "</td>"; }
std::string header_row(std::initializer_list<std::string_view> cells) {
  std::string out = "<tr>";
  for (auto c : cells) out += "<th>" + std::string(c) + "</th>";
  return out + "</tr>\n";
}

void head(std::string& out, const design::Design& d) {
  out += "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + xml_escape(d.name) +
         " worksheet</title>\n<style>\n";
  out += STYLE;
  out += "</style>\n</head>\n<body>\n";
}

void title(std::string& out, const design::Design& d, std::chrono::year_month_day today) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(today.year()),
                static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  out += "<h1>" + xml_escape(d.name) + "</h1>\n<div class=\"sub\">Revision " + std::to_string(d.info.revision) + ", " + date;
  if (!d.info.customer.empty()) out += ", for " + xml_escape(d.info.customer);
  out += "</div>\n";
}

void facts(std::string& out, const Sheet& s, const Counts& c) {
  const design::Design& d = *s.design;
  const stitch::Extents e = stitch::extents(*s.pattern);
  // Extents are in tenths of a millimetre: a width of 1000 is 100 mm.
  const double width_mm = static_cast<double>(e.width()) / 10.0;
  const double height_mm = static_cast<double>(e.height()) / 10.0;
  const double minutes = estimated_minutes(c.stitches, c.trims, c.pauses, c.changes, s.spm);
  auto row = [&](std::string_view label, std::string_view value) { out += "<tr>" + td(label) + td(value) + "</tr>\n"; };

  out += "<div class=\"top\">\n<img class=\"preview\" src=\"data:image/png;base64," + base64(s.preview_png) +
         "\" alt=\"Stitch preview\">\n<table class=\"facts\">\n";
  row("Machine file", xml_escape(s.machine_file));
  row("Machine", xml_escape(s.machine));
  row("Hoop", xml_escape(d.hoop.name));
  row("Design size", length(width_mm, s.inches) + " \u00d7 " + length(height_mm, s.inches));
  row("Stitches", num(c.stitches));
  // The block total comes from the needle plan, while changes and pauses are counted from the
  // pattern's commands. The plan and the pattern must therefore describe the same job for this row
  // to agree with itself.
  row("Colour blocks", num(s.needle_plan.size()) + " (" + plural(c.changes, "thread change") + ", " +
                           plural(c.pauses, "pause") + ")");
  row("Trims", num(c.trims));
  // Rounded before formatting because printf usually takes exact halves to the even neighbour: 2.5
  // would print as 2, whereas std::round makes it 3.
  row("Estimated time", "about " + fixed(std::round(minutes), 0) + " min at " + std::to_string(s.spm) + " spm");
  row("Fabric", or_dash(d.info.fabric));
  row("Stabilizer", or_dash(d.info.stabilizer));
  out += "</table>\n</div>\n";
}

void sequence(std::string& out, const Sheet& s) {
  const design::Design& d = *s.design;
  out += "<h2>Sewing sequence and needles</h2>\n<table>\n";
  out += header_row({"#", "Needle", "Thread", "Brand / code", "Stitches", "Instruction"});
  for (std::size_t i = 0; i < s.needle_plan.size(); ++i) {
    const NeedleStop& step = s.needle_plan[i];
    // These values remain for a step without a thread: a dash for its name and an empty brand
    // cell.
    std::string thread = std::string(DASH) + " ", brand;
    if (step.thread) {
      const design::Thread t = d.thread(*step.thread);
      thread = swatch(t.rgb) + " " + xml_escape(t.name);
      brand = xml_escape(join({t.brand, t.code}, " "));
    }
    std::string instruction;
    // The optional itself marks the pause, so a step with an empty pause text is still highlighted
    // and still gets the instruction.
    if (step.pause) instruction = "<b>PAUSE</b> " + xml_escape(*step.pause) + ". Set the Appliqu\u00e9 flag on this step.";
    out += std::string("<tr") + (step.pause ? " class=pause" : "") + ">" + td(num(i + 1)) + td_n(num(step.needle)) +
           td(thread) + td(brand) + td_n(num(step.stitches)) + td(instruction) + "</tr>\n";
  }
  out += "</table>\n";
}

// The first plan step on the needle decides the cell. With no such step, or one without a thread,
// the cell shows the loaded code as not used, or a dash. Otherwise it shows the planned thread,
// followed by "loaded" if the codes match or "change from" if they differ; with nothing noted as
// loaded, the thread stands alone.
std::string setup_cell(const Sheet& s, unsigned needle) {
  // Needles count from 1 and `loaded` from 0. The list may be shorter than the needle count; a
  // needle beyond its end is treated as having nothing noted.
  const std::string loaded = needle - 1 < s.loaded.size() ? s.loaded[needle - 1] : std::string();
  auto step = std::ranges::find_if(s.needle_plan, [&](const NeedleStop& n) { return n.needle == needle; });
  if (step == s.needle_plan.end() || !step->thread) {
    return loaded.empty() ? "<small>" + std::string(DASH) + "</small>" : "<small>" + xml_escape(loaded) + " (not used)</small>";
  }
  const design::Thread t = s.design->thread(*step->thread);
  std::string cell = swatch(t.rgb) + " " + xml_escape(join({t.name, t.code}, " "));
  if (loaded.empty()) return cell;
  if (same_code(loaded, t.code)) return cell + " <small>loaded</small>";
  return cell + " <small class=warn>change from " + xml_escape(loaded) + "</small>";
}

void two_columns(std::string& out, const Sheet& s) {
  const design::Design& d = *s.design;
  out += "<div class=\"two\">\n<div>\n<h2>Needle setup (" + std::to_string(s.needles) + " needles)</h2>\n<table>\n";
  // The counter is wider than the 8-bit `needles` on purpose: at 255 needles an 8-bit counter
  // would wrap to 0 and the loop would never end.
  for (unsigned n = 1; n <= s.needles; ++n) out += "<tr>" + td_n(num(n)) + td(setup_cell(s, n)) + "</tr>\n";
  out += "</table>\n</div>\n<div>\n<h2>Pauses</h2>\n<ul>\n";
  // This list is read from the pattern's stops, whereas the pauses in the sequence table come from
  // the needle plan.
  for (std::size_t i = 0; i < s.pattern->stops.size(); ++i)
    out += "<li>Pause " + num(i + 1) + ": " + xml_escape(s.pattern->stops[i].text) + "</li>\n";
  if (s.pattern->stops.empty()) out += "<li>None</li>\n";
  out += "</ul>\n<h2>Notes</h2>\n<p>";
  if (d.info.notes.empty()) {
    out += DASH;
  } else {
    // Escaping comes before the line breaks are inserted; the other way round, the br tags
    // themselves would be escaped and printed as text.
    for (char ch : xml_escape(d.info.notes)) {
      if (ch == '\n')
        out += "<br>";
      else
        out += ch;
    }
  }
  out += "</p>\n<h2>About the file</h2>\n<p><small>" + std::string(ABOUT_FILE) + "</small></p>\n</div>\n</div>\n";
}

void objects(std::string& out, const Sheet& s) {
  const design::Design& d = *s.design;
  std::vector<std::size_t> stitches(d.objects.size(), 0);
  for (std::size_t i = 0; i < s.pattern->stitches.size(); ++i) {
    if (s.pattern->stitches[i].cmd != stitch::Cmd::Stitch) continue;
    const std::int32_t obj = s.pattern->meta_at(i).object;
    // Stitches whose object index is negative or past the object list belong to no row and are
    // left out, so the rows can add up to less than the total in the facts table.
    if (obj >= 0 && static_cast<std::size_t>(obj) < stitches.size()) ++stitches[static_cast<std::size_t>(obj)];
  }
  out += "<h2>Objects in sewing order</h2>\n<table>\n";
  out += header_row({"#", "Object", "Stitch type", "Thread", "Stitches", "Notes"});
  for (std::size_t i = 0; i < d.objects.size(); ++i) {
    const design::EmbObject& o = d.objects[i];
    if (!o.visible) continue;
    const design::Thread t = d.thread(o.color);
    const std::string notes = join({o.seq.locked ? "order locked" : "", o.manual ? "stitches edited by hand" : "",
                                    o.seq.stop_after ? "stop after" : "", o.params.foam ? "3D foam" : ""},
                                   ", ");
    // The number is the position in the full object list, so hidden objects leave gaps: with the
    // second of three hidden, the rows read 1 and 3.
    out += "<tr>" + td_n(num(i + 1)) + td(xml_escape(o.name)) + td(design::params::style_label(o.style)) +
           td(swatch(t.rgb) + " " + xml_escape(t.name)) + td_n(num(stitches[i])) + td(notes) + "</tr>\n";
  }
  out += "</table>\n";
}

void checklist(std::string& out) {
  out += "<h2>Sew-out check (pending until sewn)</h2>\n<ul class=\"check\">\n";
  for (auto item : CHECKLIST) out += "<li>" + std::string(item) + "</li>\n";
  out += "</ul>\n</body>\n</html>\n";
}

}  // namespace

// Each group of three bytes is packed into 24 bits and read out as four 6-bit indexes. A short
// last group is filled with zero bits and its unused characters become "=": the single byte 0x4D
// gives indexes 19 and 16, hence "TQ==". Empty input gives an empty string.
std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const std::uint32_t v = std::uint32_t{bytes[i]} << 16 | (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0u) |
                            (left > 2 ? std::uint32_t{bytes[i + 2]} : 0u);
    out += ALPHABET[v >> 18 & 63];
    out += ALPHABET[v >> 12 & 63];
    out += left > 1 ? ALPHABET[v >> 6 & 63] : '=';
    out += left > 2 ? ALPHABET[v & 63] : '=';
  }
  return out;
}

double estimated_minutes(std::size_t stitches, std::size_t trims, std::size_t pauses, std::size_t changes,
                         std::uint32_t spm) {
  // At 800 spm, 8000 stitches, 10 trims, 2 pauses and 5 changes take 10 + 0.67 + 3 + 1.5, about
  // 15.2 minutes. The floor of 1 avoids a division by zero when the speed is left at its default
  // of 0.
  return static_cast<double>(pauses) * MIN_PER_PAUSE + static_cast<double>(changes) * MIN_PER_CHANGE +
         static_cast<double>(trims) * MIN_PER_TRIM +
         static_cast<double>(stitches) / static_cast<double>(std::max<std::uint32_t>(spm, 1));
}

std::expected<std::vector<std::uint8_t>, std::string> preview_png(const stitch::Pattern& plan, stitch::Rgb background) {
  return imageio::encode_png(preview::render(plan, background, PREVIEW_PX_PER_MM));
}

std::string html(const Sheet& sheet, std::chrono::year_month_day today) {
  // Checked in debug builds only; with NDEBUG a null pointer is dereferenced on the next line.
  assert(sheet.design && sheet.pattern);
  const Counts c = count(*sheet.pattern);
  std::string out;
  head(out, *sheet.design);
  title(out, *sheet.design, today);
  facts(out, sheet, c);
  sequence(out, sheet);
  two_columns(out, sheet);
  objects(out, sheet);
  checklist(out);
  return out;
}

// Reads the clock and leaves the rest to the dated overload, which is the one to call when the
// date must be fixed, as in a test.
std::string html(const Sheet& sheet) {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return html(sheet, std::chrono::year_month_day{today});
}

}  // namespace formats::worksheet
