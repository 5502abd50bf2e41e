// No exception may cross the C interface: an export that meets one gives its failure code.
#pragma once

#include "base/result_codes.h"
#include "slots/lumavo_lib_app.h"

namespace lumavo {

template <class F> int GuardedExport(int onException, F &&body) noexcept {
    try {
        return body(TheApp());
    } catch (...) {
        return onException;
    }
}

template <class F> void GuardedExportVoid(F &&body) noexcept {
    try {
        body(TheApp());
    } catch (...) {
    }
}

} // namespace lumavo
