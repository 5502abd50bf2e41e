// liblumavo.so loaded as a ctypes or dlsym caller loads it: by path, every export looked
// up by its plain name. A missing name fails the test that asks for it.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>

namespace sotest {

class LibraryByPath {
public:
    LibraryByPath() : handle_(dlopen(LUMAVO_SO_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~LibraryByPath() {
        if (handle_ != nullptr)
            dlclose(handle_);
    }
    LibraryByPath(const LibraryByPath &) = delete;
    LibraryByPath &operator=(const LibraryByPath &) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void *symbol(const char *name) const { return dlsym(handle_, name); }
    // The export with this name as a function pointer of type F; nullptr (and a failure)
    // when the library does not export it.
    template <class F> F get(const char *name) const {
        void *s = symbol(name);
        EXPECT_NE(s, nullptr) << name << " is not exported under its plain name";
        return reinterpret_cast<F>(s);
    }

private:
    void *handle_;
};

} // namespace sotest
