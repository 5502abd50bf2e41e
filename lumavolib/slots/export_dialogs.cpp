/*
 * C exports that hand the host's hooks to the setters; null restores the defaults.
 */
#include "lumavo.h"
#include "slots/dialogs.h"

extern "C" LUMAVO_API void Lumavo_Set_Message_Handler(LumavoMessageHandler handler) {
    lumavo::SetMessageHandler(handler);
}

extern "C" LUMAVO_API void Lumavo_Set_File_Chooser(LumavoFileChooser chooser) {
    lumavo::SetFileChooser(chooser);
}
