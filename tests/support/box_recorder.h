// The boxes the library raised, for tests through liblumavo.so: hand RecordBox to
// Lumavo_Set_Message_Handler and read them back on any thread.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kmrtest {

struct Box {
    std::string title;
    std::string text;
    int icon = 0;
};

inline std::ostream &operator<<(std::ostream &os, const Box &box) {
    return os << box.title << ": " << box.text;
}

inline std::mutex g_boxMutex;
inline std::vector<Box> g_boxes;

inline void RecordBox(const char *title, const char *text, int icon) {
    std::lock_guard lock(g_boxMutex);
    g_boxes.push_back({title, text, icon});
}

inline std::vector<Box> Boxes() {
    std::lock_guard lock(g_boxMutex);
    return g_boxes;
}

inline std::vector<Box> TakeBoxes() {
    std::lock_guard lock(g_boxMutex);
    return std::exchange(g_boxes, {});
}

inline void ClearBoxes() {
    std::lock_guard lock(g_boxMutex);
    g_boxes.clear();
}

} // namespace kmrtest
