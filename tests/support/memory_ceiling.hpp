#pragma once
// Holds the test process under a memory ceiling while it lives, so that a test
// of costly input fails instead of exhausting the machine. The release build
// lowers the address-space limit; the sanitizer build, whose shadow memory
// needs a huge address space, runs these tests under the sanitizer's own
// resident-memory limit instead (ALONE_TESTS in the build).
#include <sys/resource.h>

#include <algorithm>

namespace test_support {

// The test binary, its threads' stacks and allocator arenas, and the work:
// far above what an honest plan of these designs takes (under 100 MB of its
// own), far below what unbounded work would.
inline constexpr rlim_t IN_PROCESS_CEILING = rlim_t{3} << 30;

class MemoryCeiling {
 public:
  MemoryCeiling() {
#if !defined(__SANITIZE_ADDRESS__)
    if (getrlimit(RLIMIT_AS, &before_) != 0) return;
    rlimit lowered = before_;
    lowered.rlim_cur = std::min(before_.rlim_cur, IN_PROCESS_CEILING);
    lowered_ = setrlimit(RLIMIT_AS, &lowered) == 0;
#endif
  }
  ~MemoryCeiling() {
    if (lowered_) setrlimit(RLIMIT_AS, &before_);
  }
  MemoryCeiling(const MemoryCeiling&) = delete;
  MemoryCeiling& operator=(const MemoryCeiling&) = delete;

 private:
  rlimit before_{};
  bool lowered_ = false;
};

}  // namespace test_support
