#pragma once
// The entry point of the subject-mask module, a shared library loaded on first
// use so that only the commands that make masks map its image-processing
// libraries. C linkage: it is looked up by name.
#include <cstddef>

// The module's file name; it lies next to the executable.
#define VELMORA_SUBJECT_MODULE "libvelmora_subject.so"
#define VELMORA_SUBJECT_ENTRY "velmora_subject_mask"

extern "C" {
// Writes the subject mask (0 background … 255 subject, width × height bytes) of
// the RGB image (width × height × 3 bytes, rows from the top). Returns 0 on
// success, else writes one sentence into message (at most message_size bytes,
// terminated) and returns non-zero.
using VelmoraSubjectMask = int (*)(const unsigned char* rgb, int width, int height, unsigned char* mask,
                                   char* message, std::size_t message_size);
}
