// Where a port named COMn lives on Linux: $KMR_COM_DIR/COMn (default ~/.kmr/com/COMn),
// normally a symbolic link to /dev/ttyUSB0, /dev/ttyS0 or a kmrsim pseudo-terminal.
// The library, the operator program and the simulator all use this one resolver.
#pragma once

#include <cstdlib>
#include <string>

namespace kmr {

inline std::string comDirectory() {
    const char *dir = std::getenv("KMR_COM_DIR");
    if (dir != nullptr && *dir != '\0')
        return dir;
    const char *home = std::getenv("HOME");
    return std::string(home != nullptr && *home != '\0' ? home : ".") + "/.kmr/com";
}

// number is the n of COMn (1-based, as the operator sees it).
inline std::string comPortPath(long long number) {
    return comDirectory() + "/COM" + std::to_string(number);
}

// Library port index i (0 = COM1) to its path; the largest index names COM2147483648.
inline std::string comPortPathForIndex(int portIndex) {
    return comPortPath(static_cast<long long>(portIndex) + 1);
}

} // namespace kmr
