// Lettering laid out and stitched while the user types: 200 characters in the
// built-in font, sewn as running-stitch outlines and satin-filled.
#include <benchmark/benchmark.h>

#include "design/design.hpp"
#include "lettering/lettering.hpp"
#include "stitch/generate.hpp"

namespace {

design::EmbObject lettering_object(design::params::Style style = design::params::Style::SatinFill) {
  design::Design d;
  design::Lettering l;
  for (int i = 0; i < 5; ++i) l.text += "The quick brown fox jumps over the lazy dog 0123\n";
  // Five lines of 49 characters make 245; the cut to 200 keeps four whole lines, newlines
  // included, and "The " of the fifth. Fewer repeats could leave the text short, and resize would
  // pad it with null characters.
  l.text.resize(200);
  l.height = 8.0;
  const auto id = d.add(design::Text{l}, style, 0);
  // Returned as a copy, since the design that owns the object ends with this function.
  return *d.find(id);
}

void BM_LetteringLayout200(benchmark::State& state) {
  const auto obj = lettering_object();
  const auto& l = obj.shape.get_if<design::Text>()->lettering;
  // One cache serves all iterations, so whatever it keeps from the first is there for the rest.
  lettering::FontCache fonts;
  for (auto _ : state) benchmark::DoNotOptimize(fonts.layout_text(l));
}
BENCHMARK(BM_LetteringLayout200)->Unit(benchmark::kMillisecond);

void BM_LetteringStitch200(benchmark::State& state) {
  // The style travels as the benchmark's integer argument and is cast back here.
  const auto obj = lettering_object(static_cast<design::params::Style>(state.range(0)));
  lettering::FontCache fonts;
  for (auto _ : state) benchmark::DoNotOptimize(stitch::generate(obj, fonts));
}
BENCHMARK(BM_LetteringStitch200)
    ->Arg(static_cast<int>(design::params::Style::Run))
    ->Arg(static_cast<int>(design::params::Style::SatinFill))
    ->Unit(benchmark::kMillisecond);

}  // namespace
