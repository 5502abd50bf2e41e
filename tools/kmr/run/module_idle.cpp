#include "run/module_idle.h"

#include <dlfcn.h>

namespace kmr {

void SendModuleIdleWithoutWaiting(int handle) {
    if (handle < 1001)
        return;
    // The session loaded the library already; its plain C names need no binding of ours.
    void *library = dlopen("liblumavo.so", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return;
    using TxData = int (*)(int, unsigned char *, int, int);
    if (auto tx = reinterpret_cast<TxData>(dlsym(library, "Lumavo_TxData"))) {
        unsigned char soff[] = {0xAA, 0x53, 0x4F, 0x46, 0x46, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2F};
        tx(handle, soff, static_cast<int>(sizeof soff), 0);
    }
    dlclose(library);
}

} // namespace kmr
