// Bézier flattening of long node lists.
#include <benchmark/benchmark.h>

#include <cmath>

#include "design/geometry.hpp"

namespace {

using design::geometry::Node;
using design::geometry::NodeKind;
using design::geometry::Nodes;

// A wavy 1,000-node path, about 5 mm between anchors, alternating smooth and corner nodes.
Nodes wavy_path(std::size_t count, bool handles) {
  Nodes nodes;
  nodes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = 5.0 * static_cast<double>(i);
    const double y = 20.0 * std::sin(static_cast<double>(i) * 0.7);
    Node n = Node::corner({x, y});
    // Each corner is followed by two smooth nodes. Handles come on every fourth node, so the mix
    // repeats after 12: node 0 is a corner with handles, nodes 4 and 8 are smooth with them.
    if (i % 3 != 0) n.kind = NodeKind::Smooth;
    if (handles && i % 4 == 0) {
      n.h_in = geom::Pt{-2.0, 1.5};
      n.h_out = geom::Pt{2.0, -1.5};
    }
    nodes.push_back(n);
  }
  return nodes;
}

void BM_FlattenPath1000(benchmark::State& state) {
  const Nodes nodes = wavy_path(1000, state.range(0) != 0);
  std::size_t points = 0;
  for (auto _ : state) {
    const geom::Polyline out = design::geometry::flatten(nodes, false);
    points = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["points"] = static_cast<double>(points);
  // Items are segments: an open path of 1,000 nodes has 999.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 999);
}
BENCHMARK(BM_FlattenPath1000)->Arg(0)->Arg(1)->ArgName("handles");

void BM_NearestSegmentPath1000(benchmark::State& state) {
  const Nodes nodes = wavy_path(1000, true);
  for (auto _ : state) {
    // The query shares its x with node 500 (5.0 × 500 = 2500), so it lies beside the middle of the
    // path, far from both ends of the list.
    auto hit = design::geometry::nearest_segment(nodes, false, {2500.0, 3.0});
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_NearestSegmentPath1000);

}  // namespace
