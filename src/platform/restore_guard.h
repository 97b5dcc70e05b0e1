// A change the program made outside itself that must be undone however the program ends:
// the display's mode, switched for full screen. While armed, the restore runs at most
// once: at a normal exit, or on a fatal signal (a crash, an abort, the terminal hanging
// up) before the signal takes its usual course. The owner disarms it once it has
// restored by itself. Interrupts and terminate requests are not caught here: the
// window's loop turns them into a close, which leaves full screen the ordinary way.
#pragma once

namespace narvo {

// Runs on the way out; called from a signal handler, so it should do as little as it can.
using TRestoreFunction = void (*)();

void ArmRestoreGuard(TRestoreFunction Restore);
void DisarmRestoreGuard();

} // namespace narvo
