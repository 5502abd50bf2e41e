/*
 * Converts the store's small values to and from text and bytes: random version 4 UUIDs and a check
 * of their 36-character shape, UTC times in one millisecond text form that parsing also normalises
 * to, and float vectors packed as little-endian bytes. The functions keep no state; only UtcNow
 * calls another, formatting the clock through UtcText.
 */
#include "record_values.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace station::store {

std::string NewUuid() {
    // Four 32-bit draws fill the 16 bytes; memcpy copies each draw in host byte order, which does
    // not matter for random bits.
    std::random_device device;
    unsigned char b[16];
    for (int i = 0; i < 16; i += 4) {
        const uint32_t r = device();
        std::memcpy(b + i, &r, 4);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

bool LooksLikeUuid(std::string_view t) {
    if (t.size() != 36)
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        // Dashes must sit exactly at positions 8, 13, 18 and 23 and nowhere else; every other
        // position needs a hex digit of either case.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (t[i] == '-'))
            return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(t[i])))
            return false;
    }
    return true;
}

std::string UtcNow() {
    return UtcText(std::chrono::system_clock::now());
}

std::string UtcText(std::chrono::system_clock::time_point now) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Splitting at whole milliseconds keeps the fraction: 1234 ms since the epoch gives second 1
    // and .234.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

std::string NormaliseUtc(std::string_view t) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    const std::string text(t);
    int used = 0;
    // A form counts only when %n reached the end of the text, so trailing characters reject it
    // instead of being ignored.
    auto whole = [&](int n) { return n > 0 && static_cast<size_t>(used) == text.size(); };
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 && whole(used)) {
    } else if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &y, &mo, &d, &h, &mi, &s,
                           &ms, &used) == 7 &&
               whole(used)) {
    } else if (used = 0; std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h,
                                     &mi, &s, &used) == 6 &&
                         whole(used)) {
    } else if (used = 0; std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h,
                                     &mi, &s, &used) == 6 &&
                         whole(used)) {
    } else if (used = 0; std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi,
                                     &used) == 5 &&
                         whole(used)) {
    } else {
        return "";
    }
    // Fields absent from the matched form stay 0, so a date alone becomes midnight with .000; the
    // day is checked only against 31, not the month's length, and second 60 passes.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || y < 1970 || h < 0 ||
        mi < 0 || s < 0 || ms < 0)
        return "";
    char out[96];
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", y, mo, d, h, mi, s, ms);
    return out;
}

// Each float's bits go out low byte first whatever the host's order, so 1.0f (0x3F800000) becomes
// 00 00 80 3F.
std::string FloatsToBytes(const std::vector<float> &values) {
    std::string bytes(values.size() * 4, '\0');
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t bits = std::bit_cast<uint32_t>(values[i]);
        for (int k = 0; k < 4; ++k)
            bytes[i * 4 + static_cast<size_t>(k)] = static_cast<char>((bits >> (8 * k)) & 0xFF);
    }
    return bytes;
}

std::vector<float> BytesToFloats(std::string_view bytes) {
    // A length that is not a whole number of floats gives an empty vector, the same as an empty
    // blob.
    if (bytes.size() % 4 != 0)
        return {};
    std::vector<float> values(bytes.size() / 4);
    for (size_t i = 0; i < values.size(); ++i) {
        uint32_t bits = 0;
        for (int k = 0; k < 4; ++k)
            bits |= static_cast<uint32_t>(
                        static_cast<unsigned char>(bytes[i * 4 + static_cast<size_t>(k)]))
                    << (8 * k);
        values[i] = std::bit_cast<float>(bits);
    }
    return values;
}

} // namespace station::store
