#pragma once
// How the process hands memory back to the system.

namespace stitch {

// Keeps the memory a plan frees for the plans after it instead of handing it
// back to the system. Every re-plan builds and drops rasters, unions and memo
// tables of about the same sizes; a page handed back is faulted in again by
// the next plan, and on a virtual machine faulting in a page costs more than
// the work that fills it. Call once at start-up, before threads start.
void keep_freed_memory();

}  // namespace stitch
