#include <benchmark/benchmark.h>

#include "support/subject_image.hpp"
#include "vision/vision.hpp"

namespace {

// A subject mask of a 2000 × 2000 photo-sized image: the working-size GrabCut
// and the mask scaled back.
void BM_SubjectMask2000(benchmark::State& state) {
  static const testing_subjects::Scene scene = testing_subjects::badge_on_cloth(2000, 2000);
  if (!vision::abilities().subject) {
    state.SkipWithError("no subject-mask module");
    return;
  }
  for (auto _ : state) {
    auto m = vision::foreground(scene.image);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_SubjectMask2000)->Unit(benchmark::kMillisecond);

}  // namespace
