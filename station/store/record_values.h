// Small value conversions of the store: identifiers, UTC times and float32 blobs.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace station::store {

// A random (version 4) UUID in its 36-character text form.
std::string NewUuid();
bool LooksLikeUuid(std::string_view text);

// Now, or a given time, as "YYYY-MM-DDTHH:MM:SS.mmmZ" (sorts as text in time order).
std::string UtcNow();
std::string UtcText(std::chrono::system_clock::time_point t);
// Accepts "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.mmm]][Z]" and returns the full form, or an
// empty string for anything else.
std::string NormaliseUtc(std::string_view text);

// float32 values as little-endian bytes, and back (empty on a length that is not 4n).
std::string FloatsToBytes(const std::vector<float> &values);
std::vector<float> BytesToFloats(std::string_view bytes);

} // namespace station::store
