#pragma once
// The process's CPU time, for benchmarks that time one part of a frame.
#include <ctime>

namespace benchdata {

inline double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace benchdata
