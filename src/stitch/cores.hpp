#pragma once
// How many threads the parallel stages (stitch generation, sewing ahead,
// auto-digitize trials) may start.

namespace stitch {

// The cores this process may run on: its CPU affinity, so that a process
// pinned to one core starts no helper that would only take turns with it.
unsigned usable_cores();

}  // namespace stitch
