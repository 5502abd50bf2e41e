// Counts every call of the global operator new in a program that links new_counter.cpp
// (which replaces the global allocation operators).
#pragma once

namespace datatest {
long NewCalls();
} // namespace datatest
