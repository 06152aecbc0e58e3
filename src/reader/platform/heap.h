#pragma once

// The C library's heap in the reader's process.
namespace heap {

// At most two heap arenas for the whole process. The browser engine runs dozens of threads in the
// reader, and each thread that allocates would otherwise get an arena of its own that keeps its
// freed blocks. Called first thing in main, before any thread starts.
void limitArenas();

// Hands the free pages of the heap back to the system: large blocks freed in the middle of the
// heap stay resident, since the C library keeps them for reuse unless asked to give them back.
void giveBackFree();

} // namespace heap
