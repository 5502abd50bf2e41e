/*
 * Loads the instrument shared library on first use and binds its exported functions by name.
 * resolve opens the library once, looks up a name and caches the answer, a missing one included,
 * so each name is looked up and reported at most once per object. A wrapper whose function cannot
 * be bound does nothing or returns kUnbound. Failures go to the reporter callback, in the language
 * that languageMode_ selects.
 */
#include "library/lumavo_library.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

namespace station {

namespace {
constexpr const char *kLibraryName = "liblumavo.so";
}

LumavoLibrary::LumavoLibrary(QString explicitPath) : explicitPath_(std::move(explicitPath)) {}

LumavoLibrary::~LumavoLibrary() {
    // The library outlives this object (it is never unloaded, so its teardown runs at
    // process exit); give it back its own defaults so it never calls into a dead window.
    if (handle_ != nullptr) {
        // The setters are looked up directly rather than through the cache, and their absence is
        // not reported.
        if (auto *set = reinterpret_cast<void (*)(LumavoMessageHandler)>(
                dlsym(handle_, "Lumavo_Set_Message_Handler")))
            set(nullptr);
        if (auto *set = reinterpret_cast<void (*)(LumavoFileChooser)>(
                dlsym(handle_, "Lumavo_Set_File_Chooser")))
            set(nullptr);
    }
}

bool LumavoLibrary::open() {
    if (handle_ != nullptr)
        return true;
    // Loading is attempted only once: after a failure, later calls return false without retrying
    // or reporting again.
    if (openTried_)
        return false;
    openTried_ = true;

    QStringList candidates;
    if (!explicitPath_.isEmpty()) {
        candidates << explicitPath_;
    } else {
        // Beside the program first (the build puts both in bin/), then the loader's search.
        if (QCoreApplication::instance() != nullptr)
            candidates << QCoreApplication::applicationDirPath() + "/" + kLibraryName;
        candidates << kLibraryName;
    }
    QString errors;
    for (const QString &candidate : candidates) {
        // A path with a slash that does not exist is skipped without an error line, while a bare
        // name goes to the dynamic loader's own search.
        if (candidate.contains('/') && !QFileInfo::exists(candidate))
            continue;
        // Clearing dlerror first makes the text read after a failure belong to this attempt.
        dlerror();
        // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here
        // rather than at a later call.
        handle_ = dlopen(candidate.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) {
            loadedPath_ = candidate;
            return true;
        }
        // Each failed candidate adds one line, and all of them are shown in a single report.
        errors += QString::fromLocal8Bit(dlerror()) + "\n";
    }
    report(chinese() ? QStringLiteral("无法加载仪器库 %1。\n%2本次运行无法使用分析仪。")
                           .arg(kLibraryName, errors)
                     : QStringLiteral("The instrument library %1 could not be loaded.\n%2"
                                      "The analyzer cannot be used in this run.")
                           .arg(kLibraryName, errors));
    return false;
}

void *LumavoLibrary::resolve(const char *name, bool reportMissing) {
    // The lock covers open, the lookup and the cache, and the reporter is also called while it is
    // held.
    const std::lock_guard lock(mutex_);
    auto found = symbols_.find(name);
    if (found != symbols_.end())
        return found->second;
    if (!open())
        return nullptr;
    dlerror();
    void *symbol = dlsym(handle_, name);
    // A null result is cached too, so a missing function is reported on the first request only and
    // later requests return null silently.
    symbols_.emplace(name, symbol);
    if (symbol == nullptr && reportMissing)
        report((chinese() ? QStringLiteral("仪器库 %2 中缺少函数 %1。")
                          : QStringLiteral("The function %1 is missing from the instrument "
                                           "library %2."))
                   .arg(QString::fromLatin1(name), loadedPath_));
    return symbol;
}

bool LumavoLibrary::chinese() const {
    // Without a language callback, the reports are in English.
    return languageMode_ && languageMode_() == 2;
}

void LumavoLibrary::report(const QString &message) {
    if (reporter_)
        reporter_(message);
}

void LumavoLibrary::Initialize_Lib(int showMessages) {
    if (auto fn = bind<void (*)(int)>("Lumavo_Initialize_Lib"))
        fn(showMessages);
}

void LumavoLibrary::Get_Lib_Version(char *version) {
    if (auto fn = bind<void (*)(char *)>("Lumavo_Get_Lib_Version"))
        fn(version);
}

int LumavoLibrary::Initialize_Port(int portIndex) {
    auto fn = bind<int (*)(int)>("Lumavo_Initialize_Port");
    return fn != nullptr ? fn(portIndex) : kUnbound;
}

int LumavoLibrary::Initialize_Connection(int handle) {
    auto fn = bind<int (*)(int)>("Lumavo_Initialize_Connection");
    return fn != nullptr ? fn(handle) : kUnbound;
}

int LumavoLibrary::Get_Info(int handle, unsigned char *info) {
    auto fn = bind<int (*)(int, unsigned char *)>("Lumavo_Get_Info");
    return fn != nullptr ? fn(handle, info) : kUnbound;
}

int LumavoLibrary::Release(int handle) {
    auto fn = bind<int (*)(int)>("Lumavo_Release");
    return fn != nullptr ? fn(handle) : kUnbound;
}

void LumavoLibrary::Release_All() {
    if (auto fn = bind<void (*)()>("Lumavo_Release_All"))
        fn();
}

int LumavoLibrary::Start_Scan(int handle, int startWl, int stopWl, int speed, int averageCount,
                              int dataLength, int channel, int stepMode) {
    auto fn = bind<int (*)(int, int, int, int, int, int, int, int)>("Lumavo_Start_Scan");
    return fn != nullptr
               ? fn(handle, startWl, stopWl, speed, averageCount, dataLength, channel, stepMode)
               : kUnbound;
}

int LumavoLibrary::Is_Scan_Done(int handle) {
    auto fn = bind<int (*)(int)>("Lumavo_Is_Scan_Done");
    return fn != nullptr ? fn(handle) : kUnbound;
}

int LumavoLibrary::Get_ScanData(int handle, float *wavelengths, float *values, int count,
                                int channelSel) {
    auto fn = bind<int (*)(int, float *, float *, int, int)>("Lumavo_Get_ScanData");
    return fn != nullptr ? fn(handle, wavelengths, values, count, channelSel) : kUnbound;
}

int LumavoLibrary::AlignMode_Scan(int handle, int startWl, int stopWl, int speed, int channel,
                                  int stepMode) {
    auto fn = bind<int (*)(int, int, int, int, int, int)>("Lumavo_AlignMode_Scan");
    return fn != nullptr ? fn(handle, startWl, stopWl, speed, channel, stepMode) : kUnbound;
}

int LumavoLibrary::Get_AlignMode_Data(int handle, float *axis, float *values, int *count,
                                      int channelSel) {
    auto fn = bind<int (*)(int, float *, float *, int *, int)>("Lumavo_Get_AlignMode_Data");
    return fn != nullptr ? fn(handle, axis, values, count, channelSel) : kUnbound;
}

int LumavoLibrary::Read_PowerMeter(int handle, int channel, float *power) {
    auto fn = bind<int (*)(int, int, float *)>("Lumavo_Read_PowerMeter");
    return fn != nullptr ? fn(handle, channel, power) : kUnbound;
}

int LumavoLibrary::Stop_Scan(int handle) {
    auto fn = bind<int (*)(int)>("Lumavo_Stop_Scan");
    return fn != nullptr ? fn(handle) : kUnbound;
}

void LumavoLibrary::Stop_All() {
    if (auto fn = bind<void (*)()>("Lumavo_Stop_All"))
        fn();
}

const char *LumavoLibrary::Status_Text(int code) {
    // The lookup makes no report, so a library lacking this function quietly gives null.
    auto fn = reinterpret_cast<const char *(*)(int)>(resolve("Lumavo_Status_Text", false));
    return fn != nullptr ? fn(code) : nullptr;
}

bool LumavoLibrary::Set_Message_Handler(LumavoMessageHandler handler) {
    auto fn = bind<void (*)(LumavoMessageHandler)>("Lumavo_Set_Message_Handler");
    if (fn != nullptr)
        fn(handler);
    // The result says whether the library exported the setter, and so whether the handler was
    // installed.
    return fn != nullptr;
}

bool LumavoLibrary::Set_File_Chooser(LumavoFileChooser chooser) {
    auto fn = bind<void (*)(LumavoFileChooser)>("Lumavo_Set_File_Chooser");
    if (fn != nullptr)
        fn(chooser);
    return fn != nullptr;
}

} // namespace station
