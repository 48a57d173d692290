/*
 * Counts the cores in the caller's affinity mask, or the hardware threads if that query fails; at
 * least one.
 */
#include "stitch/cores.hpp"

#include <algorithm>
#include <thread>

#include <sched.h>

namespace stitch {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace stitch
