/*
 * Works out what happens between objects in a finished plan and where an object's own stitching
 * begins and ends. One part scans the plan's commands, adding up stops, trims, jumps and travel
 * until a sewn stitch claims them for its object, and can put the result into a sentence. The
 * other part walks an object's blocks with a working needle position, which the caller passes in
 * and gets back changed.
 */
#include "stitch/arrivals.hpp"

#include <cmath>
#include <cstdio>
#include <tuple>

#include "stitch/plan.hpp"

namespace stitch::plan {
namespace {

// Shorter jumps and travel round to nothing in the sentence.
constexpr double kMentionMm = 0.05;
constexpr double kMmPerInch = 25.4;

// Length of the move that ends at entry i; the first entry is measured from the origin. Plan
// coordinates are tenths of a millimetre, so a step of (30, 40) gives 5.0.
double entry_length_mm(const Pattern& plan, std::size_t i) {
  const double px = i == 0 ? 0.0 : plan.stitches[i - 1].x;
  const double py = i == 0 ? 0.0 : plan.stitches[i - 1].y;
  return std::hypot(plan.stitches[i].x - px, plan.stitches[i].y - py) / 10.0;
}

std::string length_text(double mm, bool inches) {
  char buf[64];
  if (inches) {
    std::snprintf(buf, sizeof buf, "%.2f in", mm / kMmPerInch);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f mm", mm);
  }
  return buf;
}

}  // namespace

// Phrases come in a fixed order, not the order of events, and a colour change hides the trims. A
// stop, one trim and a 12.3 mm jump give "The machine stops, then the thread is trimmed, then a
// 12.3 mm jump."
std::string Arrival::describe(bool inches) const {
  if (first) return "It starts the design.";
  std::vector<std::string> phrases;
  if (stop) phrases.emplace_back("the machine stops");
  if (color_change) {
    phrases.emplace_back("the thread changes");
  } else if (trims > 0) {
    phrases.emplace_back("the thread is trimmed");
  }
  if (jump_mm >= kMentionMm) phrases.push_back("a " + length_text(jump_mm, inches) + " jump");
  if (travel_mm >= kMentionMm) phrases.push_back(length_text(travel_mm, inches) + " of travel under stitching");
  if (phrases.empty()) return "It starts where the last object ended, with no trim.";

  std::string out;
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    if (i > 0) out += ", then ";
    out += phrases[i];
  }
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  out += '.';
  return out;
}

std::vector<std::optional<Arrival>> arrivals(const Pattern& plan, std::size_t object_count) {
  std::vector<std::optional<Arrival>> slots(object_count);
  Arrival stretch;  // counters since the last sewn stitch
  bool seen = false;
  std::int32_t current = -1;

  for (std::size_t i = 0; i < plan.stitches.size(); ++i) {
    const Meta m = plan.meta_at(i);
    // An entry past the end of meta has no stage of its own and is not counted as travel.
    const bool in_meta = i < plan.meta.size();
    switch (plan.stitches[i].cmd) {
      case Cmd::Stop: stretch.stop = true; continue;
      case Cmd::ColorChange: stretch.color_change = true; continue;
      case Cmd::End: continue;
      case Cmd::Jump: stretch.jump_mm += entry_length_mm(plan, i); continue;
      case Cmd::Trim: ++stretch.trims; continue;
      case Cmd::Stitch: break;
    }
    if (in_meta && m.stage == Stage::Travel) {
      stretch.travel_mm += entry_length_mm(plan, i);
      continue;
    }
    // Stitches of no object leave the counters running, so what came before them still counts
    // toward the next object.
    if (m.object < 0) continue;
    // A sewn stitch: it ends the stretch, which belongs to the object only
    // when this is where the object first appears.
    const bool continues = seen && m.object == current;
    const auto o = static_cast<std::size_t>(m.object);
    // The first arrival is kept: an object sewn again later does not overwrite its slot.
    if (!continues && o < object_count && !slots[o]) {
      stretch.first = !seen;
      slots[o] = stretch;
    }
    seen = true;
    current = m.object;
    stretch = Arrival{};
  }
  return slots;
}

std::optional<std::pair<geom::Pt, geom::Pt>> ends(const std::vector<Block>& blocks, const design::EmbObject& obj,
                                                  std::optional<geom::Pt>& from) {
  std::vector<const Block*> sewn;
  for (const Block& b : blocks) {
    if (!b.points.empty()) sewn.push_back(&b);
  }
  // An entry point of the object takes precedence over where the needle was.
  if (obj.seq.entry) from = obj.seq.entry;

  // A lone block is turned toward the exit point; the working point stays.
  if (sewn.size() == 1 && obj.seq.exit) {
    const Block& b = *sewn.front();
    const geom::Pt exit = *obj.seq.exit;
    auto [start, end] = block_ends(b, from);
    // A closed block takes its ends as if the needle came from the exit point; an open reversible
    // one is swapped when its start lies nearer the exit than its end.
    if (b.closed) {
      std::tie(start, end) = block_ends(b, exit);
    } else if (b.reversible && exit.dist(start) < exit.dist(end)) {
      std::swap(start, end);
    }
    return std::pair{start, end};
  }

  if (sewn.empty()) return std::nullopt;
  std::optional<geom::Pt> start;
  geom::Pt end;
  // Each block is entered from the end of the one before, so the first start and the last end
  // remain.
  for (const Block* b : sewn) {
    const auto [s, e] = block_ends(*b, from);
    if (!start) start = s;
    end = e;
    from = e;
  }
  return std::pair{*start, end};
}

// Chains the blocks as ends() does but does not look at the exit point. Three non-empty blocks
// give two moves; one or none gives an empty list.
std::vector<std::pair<geom::Pt, geom::Pt>> inner_moves(const std::vector<Block>& blocks,
                                                       const design::EmbObject& obj, std::optional<geom::Pt>& from) {
  if (obj.seq.entry) from = obj.seq.entry;
  std::vector<std::pair<geom::Pt, geom::Pt>> moves;
  std::optional<geom::Pt> previous_end;
  for (const Block& b : blocks) {
    if (b.points.empty()) continue;
    const auto [s, e] = block_ends(b, from);
    if (previous_end) moves.emplace_back(*previous_end, s);
    previous_end = e;
    from = e;
  }
  return moves;
}

}  // namespace stitch::plan
