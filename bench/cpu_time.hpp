#pragma once
// CPU time in milliseconds, for benchmarks that time one part of a frame or
// one step: unlike wall time, a busy machine's other processes add none.
#include <ctime>

namespace benchdata {

inline double clock_ms(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Every thread of the process.
inline double cpu_ms() { return clock_ms(CLOCK_PROCESS_CPUTIME_ID); }

// The calling thread alone.
inline double thread_cpu_ms() { return clock_ms(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace benchdata
