/* liblumavo: drives up to ten KMR analyzer modules over serial ports.
 * Every export returns a result code (or nothing) and never throws. */
#ifndef LUMAVO_H
#define LUMAVO_H

#if defined(__GNUC__)
#define LUMAVO_API __attribute__((visibility("default")))
#else
#define LUMAVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Dialog hooks: the library shows no windows of its own; its host does.
 * icon: 0 error, 1 warning, 2 information. The call returns when the box is closed. */
typedef void (*LumavoMessageHandler)(const char *title, const char *text, int icon);
/* Returns 1 with a NUL-terminated path in pathOut, 0 when cancelled. */
typedef int (*LumavoFileChooser)(const char *filter, const char *initialName, char *pathOut,
                                 int pathOutSize);
LUMAVO_API void Lumavo_Set_Message_Handler(LumavoMessageHandler handler); /* NULL: default */
LUMAVO_API void Lumavo_Set_File_Chooser(LumavoFileChooser chooser);       /* NULL: default */

#ifdef __cplusplus
}
#endif

#endif
