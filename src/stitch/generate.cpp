#include "stitch/generate.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "stitch/area.hpp"
#include "stitch/cores.hpp"
#include "stitch/run.hpp"
#include "stitch/satin.hpp"

namespace stitch {
namespace {

using design::params::Style;
using geom::Pt;

constexpr double kMaxRunStitch = 12.0;

Block line_block(std::vector<Pt> pts, bool closed) {
  Block b;
  b.points = std::move(pts);
  b.reversible = true;
  b.closed = closed;
  b.stage = Stage::Top;
  return b;
}

// Points pulled into the working range, so that lengths and counts stay bounded.
std::vector<Pt> in_range(std::vector<Pt> pts) {
  for (Pt& p : pts) p = within_range(p);
  return pts;
}

geom::RingSet in_range(geom::RingSet rings) {
  for (auto& r : rings) r = in_range(std::move(r));
  return rings;
}

void append(std::vector<Block>& to, std::vector<Block> more) {
  to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<Block> path_blocks(const std::vector<Pt>& points, Style style, const design::params::Params& params,
                               bool closed) {
  if (points.size() < 2) return {};
  switch (style) {
    case Style::Satin:
      return satin::path(points, params);
    case Style::Bean: {
      auto pts = run::limit(run::bean(points, params.bean, params.stitch_len), params.min_len, kMaxRunStitch);
      return {line_block(std::move(pts), closed)};
    }
    case Style::Zigzag: {
      // The zigzag builder returns nothing below 0.1 mm; the empty block is dropped later.
      return {line_block(run::zigzag(points, params.width, params.spacing), false)};
    }
    default: {
      auto pts =
          run::limit(run::repeat_run(points, params.repeats, params.stitch_len), params.min_len, kMaxRunStitch);
      return {line_block(std::move(pts), closed)};
    }
  }
}

std::vector<Block> piece_blocks(const lettering::GlyphPiece& piece) {
  if (const auto* s = std::get_if<lettering::Satin>(&piece.shape)) {
    return satin::column_synced(s->left, s->right, satin::rung_sync(s->left, s->right, s->rungs), piece.params,
                                Style::Satin);
  }
  if (const auto* r = std::get_if<lettering::Run>(&piece.shape)) {
    auto pts = run::limit(run::repeat_run(r->pts, piece.params.repeats, piece.params.stitch_len),
                          piece.params.min_len, kMaxRunStitch);
    return {line_block(std::move(pts), false)};
  }
  const auto& f = std::get<lettering::Fill>(piece.shape);
  return area_blocks(f.rings, piece.style, piece.params, std::nullopt);
}

std::vector<Block> manual_blocks(const std::vector<design::ManualStitch>& stitches) {
  std::vector<Block> out;
  Block cur;
  bool pending_trim = false;
  std::optional<std::string> pending_stop;
  auto fresh = [] {
    Block b;
    b.stage = Stage::HandEdited;
    return b;
  };
  cur = fresh();
  auto close = [&] {
    if (!cur.points.empty()) {
      out.push_back(std::move(cur));
      cur = fresh();
    }
  };
  auto add_point = [&](Pt p) {
    if (cur.points.empty()) {
      cur.trim = pending_trim;
      cur.stop = std::move(pending_stop);
      pending_trim = false;
      pending_stop.reset();
    }
    cur.points.push_back(within_range(p));
  };
  for (const auto& s : stitches) {
    switch (s.cmd) {
      case design::ManualCmd::Stitch:
        add_point(s.p);
        break;
      case design::ManualCmd::Jump:
        close();
        add_point(s.p);
        break;
      case design::ManualCmd::Trim:
        close();
        pending_trim = true;
        break;
      case design::ManualCmd::Stop:
        close();
        pending_stop = "Stop (set by hand)";
        pending_trim = true;
        break;
    }
  }
  close();
  return out;
}

namespace {

// The glyphs of a lettering object, laid out on the calling thread: the font
// cache serves one thread at a time. None for other shapes.
std::optional<std::vector<lettering::Glyph>> laid_out(const design::EmbObject& obj, lettering::FontCache& fonts) {
  if (const auto* t = obj.shape.get_if<design::Text>()) return fonts.layout_text(t->lettering);
  return std::nullopt;
}

std::vector<geom::Polyline> outline_of(const design::EmbObject& obj,
                                       const std::optional<std::vector<lettering::Glyph>>& glyphs) {
  std::vector<geom::Polyline> out;
  if (glyphs) {
    for (const auto& g : *glyphs) out.insert(out.end(), g.rings.begin(), g.rings.end());
    return out;
  }
  for (auto& p : obj.paths()) out.push_back(std::move(p.pts));
  return out;
}

std::vector<Block> lettering_blocks(const std::vector<lettering::Glyph>& glyphs, Style style,
                                    const design::params::Params& params) {
  std::vector<Block> blocks;
  for (const auto& g : glyphs) {
    if (g.pieces) {
      for (const auto& piece : *g.pieces) append(blocks, piece_blocks(piece));
    } else if (g.stitches) {
      append(blocks, manual_blocks(*g.stitches));
    } else if (design::params::fills_area(style)) {
      append(blocks, area_blocks(in_range(g.rings), style, params, std::nullopt));
    } else {
      for (const auto& ring : g.rings) {
        if (ring.empty()) continue;
        auto closed = in_range(ring);
        closed.push_back(closed.front());
        append(blocks, path_blocks(closed, style, params, true));
      }
    }
  }
  return blocks;
}

using Generated = std::pair<std::vector<Block>, std::vector<geom::Polyline>>;

// Generation from glyphs already laid out: touches no shared state, so
// objects may be generated on several threads at once.
Generated generate_from(const design::EmbObject& obj, const std::optional<std::vector<lettering::Glyph>>& glyphs) {
  if (obj.manual) return {manual_blocks(*obj.manual), outline_of(obj, glyphs)};
  std::vector<Block> blocks;
  const Style style = obj.style;
  const auto& params = obj.params;
  if (const auto* p = obj.shape.get_if<design::Path>()) {
    auto line = in_range(design::geometry::flatten(p->nodes, p->closed));
    if (p->closed && line.size() >= 3) line.push_back(line.front());
    blocks = path_blocks(line, style, params, p->closed);
  } else if (obj.shape.is<design::Area>()) {
    blocks = area_blocks(in_range(obj.rings()), style, params, obj.guide);
  } else if (const auto* c = obj.shape.get_if<design::Column>()) {
    const auto left = in_range(design::geometry::flatten(c->left, false));
    const auto right = in_range(design::geometry::flatten(c->right, false));
    std::vector<satin::SyncPair> syncs;
    if (!c->rungs.empty()) {
      std::vector<std::pair<Pt, Pt>> rungs;
      rungs.reserve(c->rungs.size());
      for (const auto& r : c->rungs) rungs.emplace_back(within_range(r[0]), within_range(r[1]));
      syncs = satin::pair_sync(left, right, rungs);
    }
    blocks = satin::column_synced(left, right, syncs, params, style);
  } else if (obj.shape.is<design::Text>()) {
    if (glyphs) blocks = lettering_blocks(*glyphs, style, params);
  } else if (const auto* s = obj.shape.get_if<design::Stitches>()) {
    blocks = manual_blocks(s->pts);
  }
  std::erase_if(blocks, [](const Block& b) { return b.points.empty(); });
  return {std::move(blocks), outline_of(obj, glyphs)};
}

std::size_t points_of(const std::vector<Block>& blocks) {
  std::size_t n = 0;
  for (const Block& b : blocks) n += b.points.size();
  return n;
}

// What a worker made of one object: its blocks and outline, or what it threw.
struct Made {
  std::optional<Generated> generated;
  std::exception_ptr failure;
};

// Fewer objects to make than this are made on the calling thread: starting
// threads would cost more than one object's generation saves.
constexpr std::size_t kParallelFrom = 2;
// Most threads generating at once; more rarely helps and each keeps its own memos.
constexpr unsigned kMaxThreads = 8;

// Generates the listed objects on several threads. Objects are taken in order
// and no new one is started once the points made pass the budget, so the made
// objects are a prefix of the list and memory stays bounded as when they are
// made one by one.
std::vector<Made> generate_parallel(const design::Design& design, lettering::FontCache& fonts,
                                    const std::vector<std::size_t>& todo, std::size_t budget) {
  std::vector<std::optional<std::vector<lettering::Glyph>>> glyphs;
  glyphs.reserve(todo.size());
  for (std::size_t i : todo) glyphs.push_back(laid_out(design.objects[i], fonts));
  std::vector<Made> made(todo.size());
  std::atomic<std::size_t> next{0}, points{0};
  // Set once the points pass the budget or an object throws: later objects
  // are not made, as when the loop over the objects stops there.
  std::atomic<bool> stop{false};
  const auto work = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const std::size_t k = next.fetch_add(1);
      if (k >= todo.size()) return;
      try {
        made[k].generated = generate_from(design.objects[todo[k]], glyphs[k]);
        const std::size_t n = points_of(made[k].generated->first);
        if (points.fetch_add(n, std::memory_order_relaxed) + n > budget) stop = true;
      } catch (...) {
        made[k].failure = std::current_exception();
        stop = true;
      }
    }
  };
  const auto threads = static_cast<std::size_t>(std::min(usable_cores(), kMaxThreads));
  std::vector<std::jthread> helpers;
  for (std::size_t t = 1; t < std::min(threads, todo.size()); ++t) helpers.emplace_back(work);
  work();
  helpers.clear();  // joins
  return made;
}

}  // namespace

std::vector<geom::Polyline> outline(const design::EmbObject& obj, lettering::FontCache& fonts) {
  return outline_of(obj, laid_out(obj, fonts));
}

std::pair<std::vector<Block>, std::vector<geom::Polyline>> generate(const design::EmbObject& obj,
                                                                    lettering::FontCache& fonts) {
  return generate_from(obj, laid_out(obj, fonts));
}

std::expected<void, std::string> ensure_cache(design::Design& design, lettering::FontCache& fonts,
                                              std::size_t budget) {
  std::vector<std::size_t> todo;
  for (std::size_t i = 0; i < design.objects.size(); ++i) {
    if (!design.objects[i].blocks) todo.push_back(i);
  }
  std::vector<Made> made;
  if (todo.size() >= kParallelFrom) made = generate_parallel(design, fonts, todo, budget);
  // Counted as objects are made, so that a hostile design stops before memory runs out.
  std::size_t points = 0, k = 0;
  for (std::size_t i = 0; i < design.objects.size(); ++i) {
    auto& obj = design.objects[i];
    if (!obj.blocks) {
      const bool was_made = k < made.size() && (made[k].generated || made[k].failure);
      if (was_made && made[k].failure) std::rethrow_exception(made[k].failure);
      auto [blocks, lines] = was_made ? std::move(*made[k].generated) : generate(obj, fonts);
      ++k;
      obj.blocks = std::make_shared<const design::BlockList>(std::move(blocks));
      obj.outline = std::make_shared<const design::OutlineList>(std::move(lines));
    }
    points += points_of(*obj.blocks);
    if (points > budget) return std::unexpected(std::string(kOverBudgetMessage));
  }
  return {};
}

}  // namespace stitch
