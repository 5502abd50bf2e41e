// Unloading the library while its links' readers run must stop and join them first.
#include "lumavo.h"
#include "sim_process.h"
#include "so_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

struct Library {
    void *handle = dlopen(LUMAVO_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    template <class F> F get(const char *name) { return reinterpret_cast<F>(dlsym(handle, name)); }
};

bool IsLoaded() {
    void *h = dlopen(LUMAVO_SO_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr)
        return false;
    dlclose(h);
    return true;
}

TEST(Unload, WithReadersRunningAndRepliesArriving) {
    kmrtest::SimProcess sim({"--no-laser"});
    const int readersBefore = sotest::ReaderCount();
    for (int round = 0; round < 3; ++round) {
        Library lib;
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        auto init = lib.get<void (*)(int)>("Lumavo_Initialize_Lib");
        auto openPort = lib.get<int (*)(int)>("Lumavo_Initialize_Port");
        ASSERT_NE(init, nullptr);
        ASSERT_NE(openPort, nullptr);
        init(0);
        ASSERT_EQ(openPort(5), 1001);
        if (round == 1)
            init(0); // the slot is forgotten, its link and reader stay
        EXPECT_GT(sotest::ReaderCount(), readersBefore);
        EXPECT_EQ(dlclose(lib.handle), 0);
        EXPECT_FALSE(IsLoaded()) << "the library stayed mapped; the test proves nothing";
        EXPECT_TRUE(sotest::WaitReadersAtMost(readersBefore, 1000));
        std::this_thread::sleep_for(50ms); // a stray reader would crash in unmapped code
    }
}

} // namespace
