#pragma once
// The auto-digitize workspace of a tab: the background jobs behind it (text,
// subject and the live preview), the per-frame tick that keeps them moving,
// and the pure pieces of the dialog's columns.
#include <imgui.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "autodigitize/mod/model.hpp"
#include "design/design.hpp"
#include "geom/geom.hpp"
#include "imageio/imageio.hpp"
#include "production/library.hpp"
#include "ui/theme.hpp"
#include "vision/vision.hpp"

namespace app::workspace {

// A job's answer: its value, or one sentence saying why there is none.
template <class T>
using Outcome = std::expected<T, std::string>;

// Starts the body on a new detached thread; false when the system refused one.
using Spawn = std::function<bool(std::function<void()>)>;
bool spawn_detached(std::function<void()> body);

inline constexpr const char* NO_THREAD = "the system could not start a worker thread";

// Runs a job, turning anything it throws into an error sentence.
template <class T, class Job>
Outcome<T> guarded(Job& job) {
  try {
    return job();
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("an unexpected failure"));
  }
}

// One slow request on a worker thread: nothing started, running (its shared
// slot, empty until the worker stores the outcome), or done with the outcome.
template <class T>
struct Pending {
  struct Slot {
    std::mutex lock;
    std::optional<Outcome<T>> outcome;
  };
  enum class State : std::uint8_t { Idle, Running, Done };

  State state = State::Idle;
  std::shared_ptr<Slot> slot;
  std::optional<Outcome<T>> done;

  // Starts the job (a callable giving T or an error) on its own thread. A
  // thread that cannot start fills the slot with that error at once, so the
  // next poll collects it.
  template <class Job>
  static Pending start(Job job, const Spawn& spawn) {
    Pending p;
    p.state = State::Running;
    p.slot = std::make_shared<Slot>();
    auto body = [slot = p.slot, job = std::move(job)]() mutable {
      Outcome<T> r = guarded<T>(job);
      std::lock_guard lock(slot->lock);
      slot->outcome = std::move(r);
    };
    if (!spawn(std::move(body))) {
      std::lock_guard lock(p.slot->lock);
      p.slot->outcome = std::unexpected(std::string(NO_THREAD));
    }
    return p;
  }

  // True once per job: the poll that finds its outcome and moves it to Done.
  bool poll() {
    if (state != State::Running) return false;
    std::optional<Outcome<T>> taken;
    {
      std::lock_guard lock(slot->lock);
      taken = std::move(slot->outcome);
      slot->outcome.reset();
    }
    if (!taken) return false;
    done = std::move(taken);
    slot.reset();
    state = State::Done;
    return true;
  }

  bool idle() const { return state == State::Idle; }
  bool running() const { return state == State::Running; }
  // The value of a finished job, none while running or after an error.
  const T* value() const { return state == State::Done && done && done->has_value() ? &**done : nullptr; }
  // The error of a finished job.
  const std::string* error() const { return state == State::Done && done && !done->has_value() ? &done->error() : nullptr; }
};

// The change key of a tab's artwork: its size, a sampled hash and the tab's
// count of artwork loads (a reload is new artwork even with equal bytes).
struct ArtKey {
  std::uint32_t width = 0, height = 0;
  std::uint64_t hash = 0;
  std::uint64_t loads = 0;
  bool operator==(const ArtKey&) const = default;
};

// SipHash-1-3 with the given keys over the bytes.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> bytes);
// Every ARTWORK_STRIDE-th byte of the pixels from the first: a stride that is
// no multiple of four visits all four channels in turn.
inline constexpr std::size_t ARTWORK_STRIDE = 97;
std::vector<std::uint8_t> sampled_bytes(std::span<const std::uint8_t> rgba);
ArtKey art_key(const imageio::Image& art, std::uint64_t loads);

// The well's three views.
enum class View : std::uint8_t { Stitches, Parts, Artwork };

// What the live preview job makes of the current options.
struct Preview {
  autodigitize::Analysis analysis;
  design::Design design;
  autodigitize::AutoResult result;
  imageio::Image image;                // the stitches at the working resolution
  std::vector<std::uint32_t> regions;  // region per working pixel, NO_REGION for none
  std::uint64_t generation = 0;
  std::size_t stitches = 0, trims = 0, blocks = 0, dense_cells = 0;
};
inline constexpr std::uint32_t NO_REGION = 0xFFFFFFFFu;

// A preview job's answer: the preview, nothing when cancelled, or an error.
using PreviewOutcome = Outcome<std::optional<Preview>>;
struct PreviewSlot {
  std::mutex lock;
  std::optional<PreviewOutcome> outcome;
};
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// VELMORA_SLOW_JOBS: a pause at every rising progress report.
inline constexpr std::chrono::milliseconds SLOW_JOB_PAUSE{400};

// The preview job's progress callback: sleeps the delay when the fraction
// rises past the last one, then answers whether to go on.
struct PreviewGate {
  std::optional<std::chrono::milliseconds> delay;
  CancelFlag cancel;
  std::function<void(std::chrono::milliseconds)> sleep;
  float last = -1.0f;
  bool operator()(float fraction);
};

// Everything one preview job works on, owned by the job.
struct PreviewTask {
  imageio::Image art;
  autodigitize::AutoOpts opts;
  std::optional<production::Palette> chart;
  design::Design design;  // the tab's design without objects and threads
  std::uint64_t generation = 0;
  CancelFlag cancel;
  std::shared_ptr<PreviewSlot> slot;
  std::optional<std::chrono::milliseconds> delay;
  // Called once the outcome is in the slot, so the frame loop collects it at once.
  std::function<void()> wake;
};

// Density above which a cell counts as too dense, needle penetrations per mm².
inline constexpr double DENSE_PER_MM2 = 11.0;
// Side of the density map's cells, mm.
inline constexpr double DENSITY_CELL_MM = 2.0;

// Analysis, build, plan, density, picture, region map and counts; nothing
// when cancelled. Blocking: meant for a worker thread.
PreviewOutcome make_preview(const imageio::Image& art, const autodigitize::AutoOpts& opts,
                            const std::optional<production::Palette>& chart, design::Design design,
                            std::uint64_t generation, PreviewGate gate);
// The region index of every working pixel.
std::vector<std::uint32_t> region_map(const autodigitize::Analysis& a, std::size_t width, std::size_t height);
// Cells with more than DENSE_PER_MM2 penetrations per mm².
std::size_t dense_cells(const std::vector<std::uint32_t>& counts, double cell_mm);
// Runs a task to its end and stores its outcome; what a preview thread does.
void run_preview(PreviewTask task);
// Starts a preview task on a detached thread; false when none could start.
bool launch_preview(PreviewTask task);

// The preview in flight: its generation, cancel flag and result slot.
struct RunningPreview {
  std::uint64_t generation = 0;
  CancelFlag cancel;
  std::shared_ptr<PreviewSlot> slot;
};

// A cached texture of the well with what it was drawn for.
struct WellTexture {
  ImTextureID id{};
  std::uint64_t generation = 0;
  View view = View::Stitches;
  std::optional<geom::Pt> part;
};

// The run options as they were at the last change: options, the subject
// flag and the artwork key (new artwork is a change of options).
struct LastOptions {
  autodigitize::AutoOpts opts;
  bool subject_only = false;
  ArtKey art;
  bool operator==(const LastOptions&) const = default;
};

// The auto-digitize workspace of one tab.
struct AutoState {
  std::optional<geom::Pt> part;
  std::optional<ArtKey> art_key;
  std::optional<LastOptions> last_opts;
  std::optional<Preview> shown;
  std::optional<WellTexture> preview_tex;
  std::optional<std::pair<ImTextureID, std::uint64_t>> dim_tex;
  Pending<std::vector<vision::FoundText>> text_job;
  std::vector<bool> keep_words;
  std::string thread_query;
  std::string action;
  Pending<autodigitize::Subject> subject_job;
  double changed_at = 0.0;
  // The last change waits for stillness before its preview starts: false for
  // new artwork, which is one event with no edits to coalesce.
  bool settle = true;
  // Text recognition waits for the artwork's first preview, so it does not
  // compete with the job the user is waiting for.
  bool words_due = false;
  std::uint64_t generation = 0;
  std::optional<RunningPreview> running;
  std::optional<std::array<std::uint8_t, 3>> picking;
  bool subject_only = false;
  View view = View::Stitches;
  // The generation whose preview failed, with the reason: no job restarts
  // until the options change.
  std::optional<std::pair<std::uint64_t, std::string>> failure;

  // The shown preview belongs to the current options.
  bool current() const { return shown && last_opts && shown->generation == generation; }
  // The current options' preview failed.
  bool failed() const { return failure && failure->first == generation; }
  // Nothing left to wait for: a current preview (or its failure), no text or
  // subject job running, options present and no scripted action waiting.
  bool settled() const;
};

// The system's text recognition and subject masks, and the thread starter;
// tests put fakes in their place.
struct Vision {
  std::function<vision::Abilities()> abilities;
  std::function<Outcome<std::vector<vision::FoundText>>(const imageio::Image&)> text;
  std::function<Outcome<vision::Mask>(const imageio::Image&)> subject;
  Spawn spawn;
};
Vision system_vision();

// A subject job on a copy of the artwork.
Pending<autodigitize::Subject> start_subject(const imageio::Image& art, const Vision& v);

// What the tick needs of the tab and the application.
struct TickEnv {
  double now = 0.0;                     // seconds, the toolkit's frame time
  const imageio::Image* art = nullptr;  // the tab's artwork, none without
  std::uint64_t loads = 0;              // the tab's count of artwork loads
  std::function<std::optional<autodigitize::AutoOpts>(const AutoState&)> options;
  // A task with the artwork, chart, bare design and delay filled in.
  std::function<PreviewTask()> task;
  std::function<bool(PreviewTask)> launch;
  Vision vision;
};

// Edited options must stay still this long before a preview job starts, seconds.
inline constexpr double STILLNESS = 0.3;
// While work is pending the dialog repaints after this long, seconds.
inline constexpr double POLL_REPAINT = 0.06;

// One frame of the workspace; true while work is pending.
bool tick(AutoState& s, const TickEnv& env);
// The scripted action, when the shown preview is current.
void act(AutoState& s, const TickEnv& env);
// The place point of the largest region (the later of equals).
std::optional<geom::Pt> largest_part(const autodigitize::Analysis& a);
// Takes the shown preview out when it is current.
std::optional<Preview> take_current(AutoState& s);

// The options of a run: the settings with the tab's backdrop, fabric,
// subject and kept words; none without backdrop or artwork.
std::optional<autodigitize::AutoOpts> run_options(const autodigitize::AutoOpts& settings, const design::Design& d,
                                                  const imageio::Image* art, const AutoState& s);
// The settings rebuilt for another kind of artwork, carrying drops, edits,
// threads and the resolution limit.
autodigitize::AutoOpts with_preset(const autodigitize::AutoOpts& old, autodigitize::Preset preset);
// The faint line describing a kind of artwork.
std::string_view preset_blurb(autodigitize::Preset p);

// --- The preview column's pure pieces ---

// The well and the image inside it, points.
inline constexpr float WELL_W = 360, WELL_H = 280, WELL_INSET = 10;
// The picture of w × h pixels drawn in the well; nothing for an empty one.
ImVec2 image_size(float w, float h);
// The working pixel under a design point (floor, so points just outside the
// image stay outside); none off the image.
std::optional<std::size_t> pixel_of(geom::Pt p, geom::Pt origin, double mm_per_px, std::size_t w, std::size_t h);
// The parts map: each region in its thread colour, patterned by its kind.
imageio::Image parts_image(const Preview& p);
// Paints the outline of a region about three pixels wide.
void outline(imageio::Image& image, const std::vector<std::uint32_t>& regions, std::uint32_t region,
             ui::theme::Rgba colour);
// The well's image for a view and chosen part, at the working resolution.
imageio::Image well_image(const Preview& p, View view, std::optional<geom::Pt> part, ui::theme::Rgba accent);
// Dimming alpha of a Photo mask value.
std::uint8_t photo_dim_alpha(std::uint8_t mask);
// The dimming image: the fabric colour, alpha by the mask (Photo) or by the
// parts left unsewn outside the subject (Logo, Line art).
imageio::Image photo_dim(const vision::Mask& mask, design::Rgb fabric);
imageio::Image parts_dim(const Preview& p, design::Rgb fabric);
// What a click at fractional working coordinates picks: nothing off the
// image; else the part under it, or none on the background.
std::optional<std::optional<geom::Pt>> pick_at(const Preview& p, double fx, double fy);
// "{} objects in {} thread{}: about {} stitches and {} trim{}."
std::string summary(const Preview& p);

}  // namespace app::workspace
