#pragma once
// Ctrl-C while the adapter is open. The first press only asks the running operation
// to stop: a flash stops after the exchange under way, anything else at its next
// step, and the adapter is closed on the way out. A second press ends the program
// at once, the default way.

namespace vt::cli {

void InstallInterruptHandler();
// Puts back the default handling of Ctrl-C.
void RemoveInterruptHandler();
// True once Ctrl-C has been pressed since the handler was installed.
bool InterruptRequested();

}  // namespace vt::cli
