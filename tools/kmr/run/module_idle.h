// The quick way out after Ctrl-C: the module is sent its idle command ("SOFF") without
// waiting for the answer, which it gives only once the sweep it was told to make is over.
// A full release would wait for that answer; the process ends instead and closes the port.
#pragma once

namespace kmr {

// handle: the module's library handle; nothing happens for a handle that is not open or
// when the library is not loaded.
void SendModuleIdleWithoutWaiting(int handle);

} // namespace kmr
