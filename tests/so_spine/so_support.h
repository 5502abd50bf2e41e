// Shared pieces of the tests of the shared library: a box recorder, process facts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sotest {

// The boxes the library showed through its message handler ("title|text").
void RecordBox(const char *title, const char *text, int icon);
std::vector<std::string> Boxes();
void ClearBoxes();

// Link reader threads of this process right now.
int ReaderCount();
// Open descriptors of this process that lead to the device behind path.
int DescriptorsOn(const std::string &path);
// Waits until the reader count drops to at most `count` (the kernel reaps a joined
// thread a moment after the join).
bool WaitReadersAtMost(int count, int timeoutMs);

} // namespace sotest
