// liblumavo.so bound by name: the library is opened on the first call of any export and
// each export is looked up on its own first call, then kept. A missing library or export
// never stops the program: the call reports it once through the reporter and returns the
// library's own failure code (-1). One binding for every face of the station.
#pragma once

#include "lumavo.h"

#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace station {

class LumavoLibrary {
public:
    // Tells the operator what could not be bound; called once per missing piece.
    using Reporter = std::function<void(const QString &message)>;

    // explicitPath: used instead of the search (tests pass the freshly built library).
    explicit LumavoLibrary(QString explicitPath = {});
    ~LumavoLibrary();
    LumavoLibrary(const LumavoLibrary &) = delete;
    LumavoLibrary &operator=(const LumavoLibrary &) = delete;

    void setReporter(Reporter reporter) { reporter_ = std::move(reporter); }
    // The language the reports are worded in (1 English, 2 Chinese), asked when one is
    // made; unset: English.
    void setLanguageMode(std::function<int()> languageMode) {
        languageMode_ = std::move(languageMode);
    }
    bool isLoaded() const { return handle_ != nullptr; }
    QString loadedPath() const { return loadedPath_; }

    // Result of a call whose export could not be bound.
    static constexpr int kUnbound = -1;

    void Initialize_Lib(int showMessages);
    void Get_Lib_Version(char *version);
    int Initialize_Port(int portIndex);
    int Initialize_Connection(int handle);
    int Get_Info(int handle, unsigned char *info);
    int Release(int handle);
    void Release_All();
    int Start_Scan(int handle, int startWl, int stopWl, int speed, int averageCount, int dataLength,
                   int channel, int stepMode);
    int Is_Scan_Done(int handle);
    int Get_ScanData(int handle, float *wavelengths, float *values, int count, int channelSel);
    int AlignMode_Scan(int handle, int startWl, int stopWl, int speed, int channel, int stepMode);
    int Get_AlignMode_Data(int handle, float *axis, float *values, int *count, int channelSel);
    int Read_PowerMeter(int handle, int channel, float *power);
    int Stop_Scan(int handle);
    void Stop_All();
    // The library's text for a result code; nullptr when this library has no such table
    // (an older build): never reported as missing.
    const char *Status_Text(int code);
    // False when the hook exports are missing (the library then keeps its defaults).
    bool Set_Message_Handler(LumavoMessageHandler handler);
    bool Set_File_Chooser(LumavoFileChooser chooser);

private:
    void *resolve(const char *name, bool reportMissing = true);
    template <typename Fn> Fn bind(const char *name) { return reinterpret_cast<Fn>(resolve(name)); }
    bool open();
    void report(const QString &message);
    bool chinese() const;

    QString explicitPath_;
    QString loadedPath_;
    void *handle_ = nullptr;
    bool openTried_ = false;
    std::recursive_mutex mutex_; // the binding may be used from several threads
    std::map<std::string, void *> symbols_;
    Reporter reporter_;
    std::function<int()> languageMode_;
};

} // namespace station
