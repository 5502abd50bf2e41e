/*
 * Library-wide exports: one sets the message switch and forgets every slot; the other copies the
 * version text. Neither lets an exception through.
 */
#include "lumavo.h"
#include "slots/export_guard.h"

#include <cstring>

using lumavo::CLumavoLibApp;

extern "C" LUMAVO_API void Lumavo_Initialize_Lib(int showMessages) {
    lumavo::GuardedExportVoid([&](CLumavoLibApp &app) {
        app.Globals.ShowMessages = showMessages;
        app.ResetSlots();
    });
}

extern "C" LUMAVO_API void Lumavo_Get_Lib_Version(char *version) {
    if (version == nullptr)
        return;
    lumavo::GuardedExportVoid([&](CLumavoLibApp &app) { std::memcpy(version, app.LibVersion, 8); });
}
