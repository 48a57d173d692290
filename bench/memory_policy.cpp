// The benchmarks run under the memory policy the program starts with.
#include "stitch/memory.hpp"

namespace {

const bool kPolicySet = [] {
  stitch::keep_freed_memory();
  return true;
}();

}  // namespace
