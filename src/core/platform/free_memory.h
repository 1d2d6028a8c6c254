// Handing freed memory back to the system. The C library keeps what a big result freed
// (a year of rows is hundreds of MB, in many blocks over several threads' heaps) for reuse
// by this process; after the result was replaced by a small one, nothing reuses it.
#pragma once

namespace sorvex {

// Returns the free parts of every heap to the system where the C library allows it.
// Takes a few milliseconds: for after freeing something big, off the window's thread.
void ReturnFreeMemory();

} // namespace sorvex
