#pragma once
// How many threads the engine's parallel stages may start (internal).

namespace stitch {

// The cores this process may run on: its CPU affinity, so that a process
// pinned to one core starts no helper that would only take turns with it.
unsigned usable_cores();

}  // namespace stitch
