// Production files of the active design: the machine file with its worksheet
// and cutting lines, a preview picture, the worksheet alone, cutting lines,
// and one machine file per personalization name. Every file is written to a
// temporary sibling and renamed into place, so a failed write leaves the file
// that was there whole.
#include <algorithm>
#include <chrono>

#include "app/app.hpp"
#include "app/io.hpp"
#include "app/launch.hpp"
#include "document/pipeline.hpp"
#include "files/files.hpp"
#include "formats/svg.hpp"
#include "formats/worksheet.hpp"
#include "polyops/polyops.hpp"
#include "preview/preview.hpp"
#include "production/needles.hpp"
#include "production/patch.hpp"
#include "text/case.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"

namespace app {
namespace {

// Previews are drawn at 12 pixels per millimetre.
constexpr float PREVIEW_PX_PER_MM = 12.0f;
constexpr const char* NOTHING_TO_EXPORT = "Nothing to export yet. Add or auto-digitize some stitches first.";
constexpr const char* NO_NAMES = "Add some names first, one per line.";

// Only real stitches count: a plan holding nothing but other commands is treated as empty.
bool has_stitches(const stitch::Pattern& plan) {
  return std::ranges::any_of(plan.stitches, [](const stitch::Stitch& s) { return s.cmd == stitch::Cmd::Stitch; });
}

// The file name without its folder, for messages and the worksheet. The lossy conversion makes it
// text to show, not a path to open.
std::string last_name(const std::filesystem::path& p) { return text::utf8::lossy(p.filename().string()); }

std::expected<void, std::string> write_text(const std::filesystem::path& p, const std::string& text) {
  return files::write_atomic(p, std::string_view(text));
}

// The options handed to a machine-file writer: the export options with the
// needle of every colour block of the plan.
formats::ExportOptions options_for(const design::Design& d, const stitch::Pattern& plan,
                                   const formats::ExportOptions& base, const production::MachinePreset& machine,
                                   const std::vector<std::string>& loaded) {
  // Works on a copy, so the app's own export options keep their needle list while the file gets
  // one matched to this plan.
  formats::ExportOptions o = base;
  o.needles = production::block_needles(d, plan, machine.needles, loaded);
  return o;
}

// The cutting lines of the objects written to the file.
std::expected<void, std::string> write_cut_lines(const std::filesystem::path& p, const design::Design& d,
                                                 const std::vector<std::uint64_t>& ids) {
  // When the shapes cannot be turned into SVG, the reason is returned before the target file is
  // touched.
  auto svg = polyops::guarded([&] { return formats::svg::cut_lines(d, ids); });
  if (!svg) return std::unexpected(svg.error());
  return write_text(p, *svg);
}

// One machine file of a design copy; the reason when it could not be made or written.
std::expected<void, std::string> write_copy(const std::filesystem::path& p, design::Design& copy,
                                            std::string_view label, formats::Format format,
                                            const formats::ExportOptions& base,
                                            const production::MachinePreset& machine,
                                            const std::vector<std::string>& loaded, lettering::FontCache& fonts) {
  // Each copy carries its own lettering and so needs its own plan. Planning, encoding and writing
  // stop at the first failure, and the disk is reached only in the last step.
  auto plan = document::plan(copy, fonts);
  if (!plan) return std::unexpected(plan.error());
  auto bytes = formats::write(format, *plan, label, options_for(copy, *plan, base, machine, loaded));
  if (!bytes) return std::unexpected(bytes.error());
  return files::write_atomic(p, *bytes);
}

// The chosen save path; none when cancelled or when no dialog could be shown
// (that one says so).
std::optional<std::filesystem::path> ask_save(App& app, std::string_view filter, std::string_view ext,
                                              const std::string& name) {
  // Two layers come back: an error when the dialog could not be shown, otherwise an optional path
  // that is empty after a cancel.
  auto chosen = save_file(filter, ext, name);
  if (!chosen) {
    app.toast_err("Couldn't show the file dialog: " + chosen.error());
    return std::nullopt;
  }
  return *chosen;
}

}  // namespace

// The machine file is the part that must succeed: if it fails, the export ends and the dialog
// stays open. The worksheet and cutting lines come after it, and a failure there is reported
// without undoing the machine file.
void App::export_machine_file() {
  // Comes first because the pattern and the warnings are both read below.
  rebuild();
  if (!has_stitches(pattern)) {
    toast_err(NOTHING_TO_EXPORT);
    return;
  }
  // Failed checks do not stop the export; their number only goes into the closing message.
  const std::size_t failing = io::failing_checks(warnings);
  const std::string ext(export_format.ext());
  const auto target = ask_save(*this, export_format.label(), ext, design.name + "." + ext);
  if (!target) return;
  const formats::ExportOptions options = options_for(design, pattern, export_options, machine, library.needles);
  // The whole file is encoded in memory first, so an encoding error never reaches the chosen path.
  auto bytes = formats::write(export_format, pattern, design.name, options);
  if (!bytes) {
    toast_err("Couldn't export: " + bytes.error());
    return;
  }
  if (auto written = files::write_atomic(*target, *bytes); !written) {
    toast_err("Couldn't export: " + written.error());
    return;
  }
  std::vector<std::string> extras;
  if (with_worksheet) {
    // write_worksheet returns a reason on failure and nothing on success, so a true result here is
    // the error case, the reverse of the expected values around it. The sheet gets the name
    // actually chosen in the dialog, which may differ from the design's.
    if (auto failed = write_worksheet(io::beside(*target, "worksheet.html"), last_name(*target))) {
      toast_err("Couldn't write the worksheet: " + *failed);
    } else {
      extras.emplace_back("worksheet");
    }
  }
  // A design without appliques gets no cutting file at all.
  if (const auto appliques = io::applique_ids(design); !appliques.empty()) {
    if (auto written = write_cut_lines(io::beside(*target, "cut.svg"), design, appliques)) {
      extras.emplace_back("cutting SVG");
    } else {
      toast_err("Couldn't write the cutting lines: " + written.error());
    }
  }
  // Lists only the extras that were written, so an extra that failed has its own error message and
  // is absent here.
  toast(io::exported_message(last_name(*target), extras, failing));
  forms.dialog = Dialog::None;
}

void App::export_png() {
  rebuild();
  const auto target = ask_save(*this, "PNG image", "png", design.name + ".png");
  if (!target) return;
  // Scale sets the picture's size: at 12 pixels per millimetre, 100 mm of design takes 1200
  // pixels.
  const imageio::Image image = preview::render(pattern, design.fabric, PREVIEW_PX_PER_MM);
  if (auto saved = imageio::save(*target, image); !saved) {
    toast_err("Couldn't save preview: " + saved.error());
    return;
  }
  toast("Saved preview image");
}

// Returns the reason for a failure, or nothing when the page was written. It rebuilds for itself
// because export_worksheet calls it without doing so.
std::optional<std::string> App::write_worksheet(const std::filesystem::path& p, std::string_view machine_file) {
  rebuild();
  document::SheetSetup setup;
  setup.machine = machine;
  setup.machine_file = std::string(machine_file);
  setup.loaded = library.needles;
  setup.inches = library.units == production::Units::Inches;
  // A calendar date can only be made from a time in whole days, hence the floor. The system clock
  // counts in UTC, so this is the UTC day.
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  auto page = document::worksheet_html(design, pattern, setup, formats::worksheet::preview_png(pattern, design.fabric),
                                       std::chrono::year_month_day{today});
  if (!page) return page.error();
  if (auto written = write_text(p, *page); !written) return written.error();
  return std::nullopt;
}

void App::export_worksheet() {
  const auto target = ask_save(*this, "Worksheet (HTML)", "html", design.name + ".worksheet.html");
  if (!target) return;
  // No machine file is written here, so the sheet shows the name that export_machine_file would
  // suggest for the current format.
  const std::string machine_file = design.name + "." + std::string(export_format.ext());
  if (auto failed = write_worksheet(*target, machine_file)) {
    toast_err("Couldn't save the worksheet: " + *failed);
    return;
  }
  // The browser shows it; an opener that cannot start changes nothing.
  (void)launch::open_file(*target);
  toast("Saved the worksheet; it opens in your browser to print");
}

void App::export_cut_lines() {
  // A selection wins, whatever the style of its objects; the appliques are the fallback when
  // nothing is selected.
  std::vector<std::uint64_t> targets = selection.empty() ? io::applique_ids(design) : selection;
  if (targets.empty()) {
    toast_err("Select the shapes to cut, or add an applique.");
    return;
  }
  const auto target = ask_save(*this, "SVG", "svg", design.name + " cut.svg");
  if (!target) return;
  if (auto written = write_cut_lines(*target, design, targets); !written) {
    toast_err("Couldn't save: " + written.error());
    return;
  }
  const std::size_t n = targets.size();
  toast("Saved cutting lines for " + std::to_string(n) + (n == 1 ? " shape" : " shapes") +
        " (millimetres, hoop-centred)");
}

// Writes one file per listed name, each from its own copy of the design. A name that fails is
// counted and the loop goes on, so one bad file does not cost the rest.
void App::export_per_name() {
  const std::vector<std::string> names = io::names_of(forms.names_text);
  if (names.empty()) {
    toast_err(NO_NAMES);
    return;
  }
  platform::FileDialog dialog;
  dialog.kind = platform::FileDialog::Kind::Folder;
  dialog.title = "Folder for the files";
  const auto folder = ask_file(dialog);
  if (!folder) return;
  const std::string ext(export_format.ext());
  // Paths already given out in this run. Names that are equal, or become equal once sanitised,
  // would otherwise aim at the same file.
  std::set<std::filesystem::path> taken;
  std::size_t written = 0, failed = 0;
  std::string first_reason;
  // Bound by non-const reference because write_copy takes the design copy as mutable.
  for (auto& [name, copy] : production::per_value(design, forms.field_name, names)) {
    const std::filesystem::path p = io::free_name(*folder, io::sanitise(name), ext, taken);
    // Recorded before the write, so a path whose write fails is not handed to a later name.
    taken.insert(p);
    // The label inside the file is the name as typed; only the path uses the sanitised form.
    const auto done = write_copy(p, copy, name, export_format, export_options, machine, library.needles, fonts);
    if (done) {
      ++written;
    } else {
      // The old count is tested, so only the first failure stores its reason. With 12 names and 2
      // failures the message reports 10 written, 2 not, and that one reason.
      if (failed++ == 0) first_reason = last_name(p) + ": " + done.error();
    }
  }
  const std::string message = "Wrote " + std::to_string(written) + " " + export_format.ext_caps() + " files";
  if (failed > 0) {
    toast_err(message + "; " + std::to_string(failed) + " couldn't be written (" + first_reason + ")");
  } else {
    toast(message);
  }
  // Closes even when some names failed, since the files that succeeded are already in the folder.
  forms.dialog = Dialog::None;
}

namespace io {

std::size_t failing_checks(const std::vector<stitch::diagnostics::Warning>& warnings) {
  // Only warnings of Error severity count; milder ones are left out of the export message.
  return static_cast<std::size_t>(std::ranges::count_if(warnings, [](const stitch::diagnostics::Warning& w) {
    return w.severity == stitch::diagnostics::Severity::Error;
  }));
}

// Returns ids in the order of the design's objects, and an empty list when there is no applique.
std::vector<std::uint64_t> applique_ids(const design::Design& d) {
  std::vector<std::uint64_t> ids;
  for (const design::EmbObject& o : d.objects) {
    if (o.style == design::params::Style::Applique) ids.push_back(o.id);
  }
  return ids;
}

}  // namespace io

}  // namespace app
