// Screenshot mode: stages the window from environment variables on the second
// frame, takes one picture once the window has settled, writes it and ends.
#include "app/workflow/snapshot.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/app.hpp"
#include "autodigitize/mod/build.hpp"
#include "fixtures/samples.hpp"
#include "production/needles.hpp"
#include "text/utf8.hpp"

namespace app {
namespace snapshot {

std::optional<std::string> var(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !text::utf8::valid(v)) return std::nullopt;
  return std::string(v);
}

bool active() { return var("VELMORA_SNAPSHOT").has_value(); }

std::optional<std::size_t> parse_count(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || !std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return n;
}

std::optional<float> parse_zoom(std::string_view s) {
  // Beyond four times the interface the font atlas grows past what the GPU keeps.
  constexpr float MAX_ZOOM = 4.0f;
  float z = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), z);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  if (!std::isfinite(z) || z <= 0) return std::nullopt;
  return std::min(z, MAX_ZOOM);
}

namespace {

std::optional<std::string> write_png(const imageio::Image& image, const std::filesystem::path& path) {
  const std::size_t need = std::size_t{image.width} * image.height * 4;
  if (need == 0 || image.rgba.size() < need) return "the captured image is incomplete";
  auto bytes = imageio::encode_png(image);
  if (!bytes) return bytes.error();
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return errno != 0 ? std::strerror(errno) : "the file could not be created";
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  out.close();
  if (!out) return "the file could not be written";
  return std::nullopt;
}

}  // namespace

workflow::ShotCallback writer(std::filesystem::path path, std::function<void(int)> end) {
  return [path = std::move(path), end = std::move(end)](const imageio::Image& image) {
    if (auto failure = write_png(image, path)) {
      std::fprintf(stderr, "Couldn't write the screenshot %s: %s\n", path.string().c_str(), failure->c_str());
      end(1);
      return;
    }
    end(0);
  };
}

}  // namespace snapshot

namespace {

// The frame that stages the window, and the frames of the theme switch and the picker.
constexpr std::uint64_t STAGING_FRAME = 2, SWITCH_FRAME = 6, PICKER_FRAME = 8;
// The shot waits for this many frames and this much toolkit time, so layout,
// fitted view and fades have settled.
constexpr std::uint64_t SHOT_FRAMES = 16;
constexpr double SHOT_SECONDS = 0.5;
// The shot waits for a settled auto-digitize workspace at most this long,
// asking for a frame at this pace meanwhile.
constexpr double AUTO_WAIT_SECONDS = 30.0, AUTO_WAIT_REPAINT = 0.05;
// Progress of the fake jobs, per mille: a busy tab of the list, and VELMORA_JOB.
constexpr std::uint64_t TAB_JOB_PER_MILLE = 620, JOB_PER_MILLE = 420;
// The simulation stands at six tenths of the stitch records.
constexpr std::size_t SIM_NUMERATOR = 6, SIM_DENOMINATOR = 10;
// The measure line shown by the measure tool, in millimetres.
constexpr geom::Pt MEASURE_FROM{-30, -40}, MEASURE_TO{28, -12};
// The demonstration star: a curved four-pointed star 8.5 × 15 mm on the hoop
// centre, seen close up and a little left of centre with its second node picked.
constexpr shapes::ShapeSpec SPARKLE_SPEC{shapes::ShapeKind::Star, 6, 4, 0.3, true};
constexpr double SPARKLE_HALF_W = 4.25, SPARKLE_HALF_H = 7.5;
constexpr float SPARKLE_ZOOM = 44.0f;
constexpr std::pair<float, float> SPARKLE_PAN{-160.0f, 0.0f};
constexpr std::size_t SPARKLE_NODE = 1;
// A made-up design in a made-up customer's job folder.
constexpr const char* STAGED_DOCUMENT = "/srv/embroidery/jobs/0412-harbour-club/harbour-club-crest.vlm";

void fake_job(Doc& d, std::uint64_t per_mille) {
  Job job;
  job.label = "Digitizing artwork";
  job.progress->store(per_mille);
  d.job = std::move(job);
}

std::optional<Dialog> dialog_named(std::string_view name) {
  static constexpr std::pair<std::string_view, Dialog> NAMES[] = {
      {"auto", Dialog::Auto},         {"export", Dialog::Export},       {"threads", Dialog::Threads},
      {"library", Dialog::Library},   {"personalize", Dialog::Personalize}, {"patch", Dialog::Patch},
      {"offset", Dialog::Offset},     {"optimize", Dialog::Optimize},   {"recover", Dialog::Recover},
      {"confirm", Dialog::ConfirmDiscard}, {"setup", Dialog::Setup},    {"tutorials", Dialog::Tutorials},
      {"import-svg", Dialog::ImportSvg}, {"limits", Dialog::Limits},    {"updates", Dialog::Updates},
  };
  for (const auto& [n, d] : NAMES) {
    if (n == name) return d;
  }
  return std::nullopt;
}

// Staged recovered work: a copy of the active design, then with "many" two
// samples, all a day's working hours old and without a recovery file.
constexpr const char* STAGED_AGE = "21 hours ago";
constexpr const char* STAGED_BADGE = "curved-name-badge.vlm";

std::vector<tabs::RecoveredWork> staged_recovered(const design::Design& active, std::string_view arg,
                                                  lettering::FontCache& fonts) {
  const std::filesystem::path document = STAGED_DOCUMENT;
  std::vector<tabs::RecoveredWork> list;
  list.push_back({active, STAGED_AGE, arg == "path" || arg == "many" ? std::optional{document} : std::nullopt, {}});
  if (arg != "many") return list;
  const std::pair<std::string_view, std::optional<std::filesystem::path>> SAMPLES[] = {
      {"curved-satin-text", std::filesystem::path(document).replace_filename(STAGED_BADGE)},
      {"bordered-patch", std::nullopt},
  };
  for (const auto& [sample, source] : SAMPLES) {
    if (auto d = fixtures::build(sample, fonts)) list.push_back({std::move(*d), STAGED_AGE, source, {}});
  }
  return list;
}

Tool tool_named(std::string_view name) {
  static constexpr std::pair<std::string_view, Tool> NAMES[] = {
      {"measure", Tool::Measure}, {"stitches", Tool::Stitches}, {"points", Tool::Points},
      {"satin", Tool::Satin},     {"angle", Tool::Angle},       {"shape", Tool::Shape},
  };
  for (const auto& [n, t] : NAMES) {
    if (n == name) return t;
  }
  return Tool::Select;
}

// Staging that needs a part of the program this build lacks.
struct Missing {
  const char* variable;
  const char* what;
};

// Loads the artwork and auto-digitizes it at once on this thread, the threads
// matched to the preferred chart, the view fitted anew.
void stage_demo(App& a, const std::string& path) {
  constexpr double NO_ARTWORK_WIDTH_MM = 80;
  a.load_backdrop(path, true);
  autodigitize::AutoOpts opts = a.auto_settings;
  opts.width_mm = a.design.backdrop ? a.design.backdrop->width_mm : NO_ARTWORK_WIDTH_MM;
  a.design.threads.clear();
  const std::optional<production::Palette> chart = a.library.preferred_chart();
  if (a.artwork) {
    autodigitize::digitize(*a.artwork, opts, chart ? &*chart : nullptr, a.design, [](float) { return true; });
  }
  if (chart) production::match_threads(a.design, *chart);
  a.mark_edited();
  a.fit_pending = true;
}

std::optional<Missing> missing_part() {
  using snapshot::var;
  if (var("VELMORA_TOOL") == "shape") return Missing{"VELMORA_TOOL", "the canvas's shape drag"};
  return std::nullopt;
}

}  // namespace

void App::dev_snapshot() {
  using snapshot::var;
  // 1-2. Count the frame and keep frames coming.
  const auto out = var("VELMORA_SNAPSHOT");
  if (!out) return;
  ++snapshot_frames;
  tk.request_repaint();
  // Switch to the theme not on screen.
  if (snapshot_frames == SWITCH_FRAME && var("VELMORA_SWITCH")) {
    const bool dark = tk.theme == ui::theme::Preference::Dark ||
                      (tk.theme == ui::theme::Preference::System && ui::theme::DARK_MODE);
    set_appearance(dark ? production::Appearance::Light : production::Appearance::Dark);
  }
  // Open a colour well's picker.
  if (snapshot_frames == PICKER_FRAME) {
    if (auto v = var("VELMORA_PICKER")) {
      ImGui::PushOverrideID(ImHashStr(("colour well" + *v).c_str()));
      ImGui::OpenPopup("popup");
      ImGui::PopID();
    }
  }
  // Staging.
  if (snapshot_frames == STAGING_FRAME && !stage_snapshot()) return;
  // Wait for the auto-digitize workspace.
  const bool auto_waits = forms.dialog == Dialog::Auto && artwork && ImGui::GetTime() < AUTO_WAIT_SECONDS &&
                          !auto_state.settled();
  if (auto_waits) tk.request_repaint(AUTO_WAIT_REPAINT);
  // The shot, once the window has settled.
  if (!auto_waits && snapshot_frames >= SHOT_FRAMES && ImGui::GetTime() >= SHOT_SECONDS && !snapshot_taken) {
    snapshot_taken = true;
    tk.screenshots.push_back(snapshot::writer(*out, snapshot_end));
  }
}

bool App::stage_snapshot() {
  using snapshot::var;
  if (auto m = missing_part()) {
    std::fprintf(stderr, "%s needs %s, which is not part of this build yet\n", m->variable, m->what);
    snapshot_taken = true;  // no picture of a half-staged window
    snapshot_end(1);
    return false;
  }
  if (var("VELMORA_UPDATE")) stage_update("available");
  if (auto name = var("VELMORA_SAMPLE")) {
    if (auto d = fixtures::build(*name, fonts)) set_design(std::move(*d));
  }
  if (auto list = var("VELMORA_TABS")) stage_tabs(*list);
  if (auto demo = var("VELMORA_DEMO")) stage_demo(*this, *demo);
  if (var("VELMORA_SPARKLE")) stage_sparkle();
  if (auto i = var("VELMORA_SELECT").and_then(snapshot::parse_count); i && *i < design.objects.size()) {
    selection = {design.objects[*i].id};
  }
  if (var("VELMORA_TAB") == "checks") left_tab = LeftTab::Checks;
  if (auto view = var("VELMORA_VIEW")) {
    if (*view == "points") show_needles = true;
    if (*view == "underlay") stage_colours = true;
    if (*view == "density") show_density = true;
    if (*view == "plain") wooden_hoop = false;
  }
  if (var("VELMORA_JOB")) fake_job(*this, JOB_PER_MILLE);
  if (auto z = var("VELMORA_UI_ZOOM").and_then(snapshot::parse_zoom)) tk.zoom = *z;
  if (auto a = var("VELMORA_APPEARANCE")) {
    if (*a == "dark") tk.theme = ui::theme::Preference::Dark;
    if (*a == "light") tk.theme = ui::theme::Preference::Light;
  }
  if (auto text = var("VELMORA_HOOP")) {
    for (const auto& h : design::hoop_presets()) {
      if (h.name.find(*text) == std::string::npos) continue;
      design.hoop = h;
      fit_pending = true;
      break;
    }
  }
  if (auto art = var("VELMORA_ART")) load_backdrop(*art, true);
  stage_dialog(var("VELMORA_DIALOG").value_or(""));
  if (auto t = var("VELMORA_TOOL")) {
    tool = tool_named(*t);
    if (tool == Tool::Measure) measurement = std::pair{MEASURE_FROM, MEASURE_TO};
  }
  if (var("VELMORA_SIM")) {
    rebuild();
    sim_active = true;
    sim_pos = pattern.stitches.size() * SIM_NUMERATOR / SIM_DENOMINATOR;
  }
  return true;
}

void App::stage_sparkle() {
  shape_spec = SPARKLE_SPEC;
  fill_style = design::params::Style::SatinFill;
  new_params.angle = 0;
  add_shape(-SPARKLE_HALF_W, -SPARKLE_HALF_H, SPARKLE_HALF_W, SPARKLE_HALF_H);
  zoom = SPARKLE_ZOOM;
  pan = SPARKLE_PAN;
  fit_pending = false;
  selected_node = SPARKLE_NODE;
}

void App::stage_tabs(std::string_view list) {
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view entry = list.substr(start, comma - start);
    start = comma + 1;
    if (entry.empty()) continue;
    const std::string_view name = entry.substr(0, entry.find_last_not_of("*!") + 1);
    auto d = fixtures::build(name, fonts);
    if (!d) continue;
    tab_for_opening();
    set_design(std::move(*d));
    path.reset();
    unsaved = entry.back() == '*';
    if (entry.back() == '!') fake_job(*this, TAB_JOB_PER_MILLE);
  }
  if (auto p = snapshot::var("VELMORA_FRONT").and_then(snapshot::parse_count)) switch_tab(*p);
}

void App::stage_dialog(std::string_view value) {
  const std::size_t colon = value.find(':');
  const std::string_view name = value.substr(0, colon);
  const std::string_view arg = colon == std::string_view::npos ? std::string_view{} : value.substr(colon + 1);
  const Dialog d = dialog_named(name).value_or(Dialog::None);
  // Further effects on the forms this build has; the others follow their dialogs.
  if (d == Dialog::Export && arg == "dsb") export_format = formats::Format::Dsb;
  if (d == Dialog::Export && arg == "svg") export_format = formats::Format::Svg;
  if (d == Dialog::Library) forms.library_section = snapshot::parse_count(arg).value_or(0);
  if (d == Dialog::Offset) forms.offset_overlaps = arg == "overlaps";
  if (d == Dialog::ImportSvg) forms.svg_path = std::filesystem::path(STAGED_DOCUMENT).replace_extension("svg");
  if (d == Dialog::Recover) forms.recovered = staged_recovered(design, arg, fonts);
  if (d == Dialog::ConfirmDiscard) pending_discard = CloseTarget{CloseTarget::Kind::Quit, 0};
  if (d == Dialog::Updates) stage_update(arg);
  if (d == Dialog::Optimize) sort_by_color();
  if (d == Dialog::Auto) {
    auto_state.action = std::string(arg);
    if (arg == "line-art") auto_settings = autodigitize::AutoOpts::for_preset(autodigitize::Preset::LineArt);
    if (arg == "photo") auto_settings = autodigitize::AutoOpts::for_preset(autodigitize::Preset::Photo);
    if (arg == "parts" || arg == "subject-parts") auto_state.view = workspace::View::Parts;
    if (arg == "artwork") auto_state.view = workspace::View::Artwork;
  }
  if (d == Dialog::Setup) forms.setup_page = snapshot::parse_count(arg).value_or(0);
  if (d == Dialog::Tutorials) forms.tutorial_index = snapshot::parse_count(arg).value_or(0);
  forms.dialog = d;
}

}  // namespace app
