#include "lumavo.h"
#include "status/status_texts.h"

// A plain table lookup: nothing can throw, and the texts live as long as the library.
extern "C" LUMAVO_API const char *Lumavo_Status_Text(int code) {
    return lumavo::StatusTextOf(code);
}
