// Replacement global allocation operators that count the calls of operator new.
#include "new_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed ordering is enough because only the total is read, never used to order other memory.
std::atomic<long> g_newCalls{0};
} // namespace

long datatest::NewCalls() {
    return g_newCalls.load();
}

void *operator new(std::size_t size) {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, so a zero-size request asks for one byte and new still returns a
    // distinct non-null pointer.
    if (void *p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The array forms forward to the scalar ones, so each new[] counts once.
void *operator new[](std::size_t size) {
    return ::operator new(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept {
    return ::operator new(size, tag);
}
// Every replaced new gets its memory from malloc, so each delete form releases with free.
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    std::free(p);
}
