// Workflow scripts: the controls of a captured frame of 3,000 nodes, rebuilt
// several times a frame while a script runs, and one frame of a running step.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/workflow/run.hpp"
#include "app/harness.hpp"
#include "ui/access.hpp"

namespace {

namespace wf = app::workflow;

constexpr int NODES = 3000;
// Every this many nodes a dialog container opens, holding the next ones.
constexpr int PER_DIALOG = 300;

wf::Tree big_tree() {
  wf::Tree t;
  t.root = wf::ROOT_ID;
  wf::Node root;
  root.id = wf::ROOT_ID;
  root.role = wf::Role::Window;
  t.nodes.push_back(root);
  std::size_t holder = 0;
  for (int i = 1; i <= NODES; ++i) {
    wf::Node n;
    n.id = static_cast<std::uint64_t>(i);
    const bool dialog = i % PER_DIALOG == 1;
    n.role = dialog ? wf::Role::Dialog : i % 3 == 0 ? wf::Role::Label : wf::Role::Button;
    // Captions carry an icon glyph and two spaces, as the buttons draw them.
    n.label = "\xEE\x8A\xB2  Control number " + std::to_string(i);
    n.bounds = wf::RectF{0, static_cast<float>(i), 80, static_cast<float>(i) + 20};
    n.click = n.role == wf::Role::Button;
    t.nodes[dialog ? 0 : holder].children.push_back(n.id);
    t.nodes.push_back(std::move(n));
    if (dialog) holder = t.nodes.size() - 1;
  }
  return t;
}

void BM_WorkflowControls3000(benchmark::State& state) {
  const wf::Tree t = big_tree();
  for (auto _ : state) benchmark::DoNotOptimize(wf::controls(t));
}
BENCHMARK(BM_WorkflowControls3000)->Unit(benchmark::kMillisecond);

// The copy at each frame's end: a registry of 3,000 nodes into a tree.
void BM_WorkflowCapture3000(benchmark::State& state) {
  ui::access::clear();
  for (int i = 1; i <= NODES; ++i) {
    ui::access::Node n;
    n.id = static_cast<std::uint64_t>(i);
    n.role = i % 3 == 0 ? ui::access::Role::Label : ui::access::Role::Button;
    n.name = "\xEE\x8A\xB2  Control number " + std::to_string(i);
    n.y0 = static_cast<float>(i);
    n.x1 = 80;
    n.y1 = n.y0 + 20;
    if (i % PER_DIALOG == 1) {
      if (i > 1) ui::access::close_container();
      n.role = ui::access::Role::Dialog;
      ui::access::open_container(std::move(n));
    } else {
      ui::access::add(std::move(n));
    }
  }
  ui::access::close_container();
  for (auto _ : state) benchmark::DoNotOptimize(wf::capture_registry());
  ui::access::clear();
}
BENCHMARK(BM_WorkflowCapture3000)->Unit(benchmark::kMillisecond);

// One frame of a "wait" for a control that is not there: the controls
// rebuilt and searched, the step's bookkeeping, as a running script adds to a frame.
void BM_WorkflowFrameWaiting3000(benchmark::State& state) {
  apptest::Harness rig;
  auto steps = wf::parse("wait \"Not there\" 1000\n");
  wf::Workflow w = wf::Workflow::start("bench.txt", std::move(*steps));
  w.capture->tree = big_tree();
  for (auto _ : state) {
    app::platform::RawInput raw;
    rig.app->drive(w, raw);
  }
}
BENCHMARK(BM_WorkflowFrameWaiting3000)->Unit(benchmark::kMillisecond);

}  // namespace
