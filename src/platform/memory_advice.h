#pragma once
// Hints to the system about how the program uses its memory.
#include <cstddef>

namespace corvane::platform {

// `size` bytes at `data` are about to be written from start to end and then
// read through once or twice (a whole download held in memory). Linux backs
// them with huge pages where it can, so filling them takes a few hundred page
// faults instead of tens of thousands; elsewhere this does nothing.
void advise_large_buffer(void* data, std::size_t size);

}  // namespace corvane::platform
