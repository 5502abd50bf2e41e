// The station's command tree. Settings are shared by every client and refused with -221
// while a measurement runs; queries answer at once from what the server holds.
#include "instrument.h"

#include "analysis/channel_analysis.h"
#include "scpi/response_format.h"

#include <QCoreApplication>

#include <cctype>
#include <cmath>

namespace kmrd {
namespace {

using scpi::Call;
using scpi::FormatFloat;
using scpi::FormatInt;
namespace err = scpi::err;

// The error number for a station or laser failure that carries no usable code. Laser failures
// always use it, and module connects use it when the library code is not negative.
constexpr int kHardwareError = -240;

std::string Quoted(const std::string &text) {
    return scpi::QuotedString(text);
}

// A COM port as "COM6" (string or word) or 6.
std::optional<int> ComPort(Call &c, size_t i) {
    // Takes either a number such as 6 or a text such as "COM6" or "com6". A number must be a whole
    // value from 1 to 30 with no unit, so 6.5 or 31 both give the COM1..COM30 range error.
    const scpi::Parameter &p = c.params()[i];
    if (p.kind == scpi::Parameter::Kind::Numeric) {
        if (!p.unit.empty()) {
            c.error(err::kSuffixNotAllowed);
            return std::nullopt;
        }
        if (p.number >= 1 && p.number <= 30 && p.number == std::floor(p.number))
            return static_cast<int>(p.number);
        c.error(err::kDataOutOfRange, "ports are COM1..COM30");
        return std::nullopt;
    }
    // Upper-cases the text so "com6", "Com6" and "COM6" are all read the same way.
    std::string text;
    for (char ch : p.text)
        text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    // A length of 4 or 5 allows at most two digits after "COM", so stoi below never sees an
    // over-long number. "COM0" and "COM45" get the range error. "COMX" and "COM123" fall through
    // to the illegal-value error.
    if (text.size() > 3 && text.size() <= 5 && text.compare(0, 3, "COM") == 0) {
        bool digits = true;
        for (size_t k = 3; k < text.size(); ++k)
            digits = digits && std::isdigit(static_cast<unsigned char>(text[k]));
        if (digits) {
            const int n = std::stoi(text.substr(3));
            if (n >= 1 && n <= 30)
                return n;
            c.error(err::kDataOutOfRange, "ports are COM1..COM30");
            return std::nullopt;
        }
    }
    c.error(err::kIllegalParameterValue, "a port is COMn");
    return std::nullopt;
}

// The port a CONNect names, or the one given before; the error is queued when neither is.
std::optional<int> PortToConnect(Call &c, int current, const char *noneYet) {
    // An explicit port wins. Without a parameter the remembered port is reused, and 0 stands for
    // no port remembered yet. For example, a bare INSTrument:MODule:CONNect after an earlier
    // CONNect COM6 reconnects on 6.
    if (!c.params().empty())
        return ComPort(c, 0);
    if (current == 0) {
        c.error(err::kMissingParameter, noneYet);
        return std::nullopt;
    }
    return current;
}

// Handlers hold a copy of this small object (two references), so it need not outlive them.
class Commands {
public:
    // Only references are held, so the tree and the instrument must outlive every handler
    // registered here.
    Commands(scpi::CommandTree &tree, Instrument &ins) : tree_(tree), ins_(ins) {}

    // Each add method below registers its handlers into the shared tree. The handlers copy this
    // object, so the caller may drop it after this returns.
    void addAll() {
        addCommon();
        addSystemAndInstrument();
        addSource();
        addSense();
        addMeasurement();
        addFetch();
        addTraceAndCalculate();
    }

private:
    // A setting handler: refused while measuring, parameters checked, then applied.
    bool settable(Call &c, size_t minCount = 1, size_t maxCount = 1) const {
        // The parameter count is checked before the measuring state. A malformed command therefore
        // reports its parameter error even during a measurement, and only a well-formed one gets
        // the conflict error.
        if (!c.expect(minCount, maxCount))
            return false;
        if (ins_.measuring()) {
            c.error(err::kSettingsConflict, "a measurement is running");
            return false;
        }
        return true;
    }

    // Registers a pair of commands: the setter, which converts the accepted number to int, and a
    // query at the same pattern plus "?". Both use the same NumberSpec, so the limits a query
    // reports are the ones the setter enforces.
    template <typename Set, typename Get>
    void intSetting(const char *pattern, const scpi::NumberSpec &allowed, Set set, Get get) {
        tree_.add(pattern, [*this, allowed, set](Call &c) {
            if (!settable(c))
                return;
            if (auto v = c.number(0, allowed))
                set(ins_.settings(), static_cast<int>(*v));
        });
        // With no parameter the query answers the current value. With MIN, MAX or DEF it answers
        // that limit. A plain number such as "SENS:SWE:POIN? 5" is refused with a data-type error.
        // When c.number yields nothing, no further error is added here.
        tree_.add(std::string(pattern) + "?", [*this, allowed, get](Call &c) {
            if (!c.expect(0, 1))
                return;
            if (c.params().empty()) {
                c.reply(FormatInt(get(ins_.settings())));
                return;
            }
            // MINimum, MAXimum, DEFault answer the limit itself.
            if (auto v = c.number(0, allowed);
                v && c.params()[0].kind == scpi::Parameter::Kind::Character)
                c.reply(FormatInt(static_cast<long long>(*v)));
            else if (v)
                c.error(err::kDataType, "MIN, MAX or DEF");
        });
    }

    void addCommon() {
        // Builds four comma-separated fields. The model falls back to the part number when the
        // module identity is valid but has no model name, and to "KMR" when the identity is not
        // valid. The serial falls back to "0".
        tree_.add("*IDN?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            const station::ModuleIdentity id = ins_.station().moduleIdentity();
            const std::string model = id.valid && !id.modelName.empty() ? id.modelName
                                      : id.valid                        ? id.partNumber
                                                                        : std::string("KMR");
            const std::string serial = id.valid && !id.serialNumber.empty() ? id.serialNumber : "0";
            std::string version = QCoreApplication::applicationVersion().toStdString();
            // Replaces commas, semicolons and control characters with spaces. This keeps the reply
            // at exactly four fields and keeps a stray character from splitting it into another
            // message unit.
            auto clean = [](std::string s) {
                for (char &ch : s)
                    if (ch == ',' || ch == ';' || static_cast<unsigned char>(ch) < 0x20)
                        ch = ' ';
                return s;
            };
            c.reply("Lumavo," + clean(model) + "," + clean(serial) + "," + clean(version));
        });
        // Resets the shared instrument first. Only the calling session's reply format goes back to
        // its default; other clients keep theirs.
        tree_.add("*RST", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            ins_.reset();
            c.session().format() = {};
        });
        // Answers 0 for pass and 1 for fail. During a measurement only the connection is checked,
        // and the module information is not read.
        tree_.add("*TST?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            // 0 passed: the module is connected and, when idle, answers its information.
            bool ok = ins_.station().moduleConnected();
            if (ok && !ins_.measuring()) {
                station::ModuleIdentity id;
                ok = ins_.station().readModuleInfo(id).ok;
            }
            c.reply(ok ? "0" : "1");
        });
        tree_.add("SYSTem:NAME?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(Quoted(ins_.name().toStdString()));
        });
    }

    void addSystemAndInstrument() {
        // Each item reads like "COM6,MODULE,<part number>". While measuring, or when discovery
        // fails, the list is built from the ports this station already holds instead.
        tree_.add("SYSTem:PORTs?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            std::vector<station::PortFinding> found;
            std::vector<std::string> items;
            if (!ins_.measuring() && ins_.station().discoverPorts(found)) {
                for (const station::PortFinding &f : found)
                    items.push_back("COM" + std::to_string(f.comNumber) + "," +
                                    (f.device == station::PortDevice::Module ? "MODULE" : "LASER") +
                                    "," + f.fields.partNumber.toStdString());
            } else {
                // The ports this station holds cannot be asked again: name them as held.
                if (ins_.station().moduleConnected())
                    items.push_back("COM" + std::to_string(ins_.moduleCom()) + ",MODULE," +
                                    ins_.station().moduleIdentity().partNumber);
                if (ins_.station().laserConnected())
                    items.push_back("COM" + std::to_string(ins_.laserCom()) + ",LASER," +
                                    ins_.station().laserIdentity().partNumber);
            }
            // Each item is quoted and the items are joined with commas.
            std::string reply;
            for (const std::string &item : items)
                reply += (reply.empty() ? "" : ",") + Quoted(item);
            // An empty list answers one empty quoted string, so the client always gets a reply.
            c.reply(reply.empty() ? "\"\"" : reply);
        });
        // A negative library code is queued as its positive value, for example -4 becomes 4, with
        // the station's text. Any other failure is queued as -240.
        tree_.add("INSTrument:MODule:CONNect", [*this](Call &c) {
            if (!settable(c, 0, 1))
                return;
            const auto com = PortToConnect(c, ins_.moduleCom(), "no module port given yet");
            if (!com)
                return;
            const station::CommandOutcome o = ins_.connectModule(*com);
            if (!o.ok)
                c.error(o.code < 0 ? -o.code : kHardwareError, o.text);
        });
        tree_.add("INSTrument:MODule:CONNect?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.station().moduleConnected() ? "1" : "0");
        });
        // Nine fields: six quoted identity texts, the channel count, and the two power reference
        // values scaled by 1/1000. For example, 1530000 answers 1530.
        tree_.add("INSTrument:MODule:INFO?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            if (!ins_.station().moduleConnected()) {
                c.error(err::kHardwareMissing, "no module connected");
                return;
            }
            const station::ModuleIdentity id = ins_.station().moduleIdentity();
            c.reply(Quoted(id.partNumber) + "," + Quoted(id.serialNumber) + "," + Quoted(id.date) +
                    "," + Quoted(id.firmware) + "," + Quoted(id.hardware) + "," +
                    Quoted(id.modelName) + "," + FormatInt(id.inputChannels) + "," +
                    FormatDouble(id.powerRefStartPm / 1000.0) + "," +
                    FormatDouble(id.powerRefStopPm / 1000.0));
        });
        // Unlike the module, every laser connect failure is queued as -240, whatever code the
        // station returns.
        tree_.add("INSTrument:LASer:CONNect", [*this](Call &c) {
            if (!settable(c, 0, 1))
                return;
            const auto com = PortToConnect(c, ins_.laserCom(), "no laser port given yet");
            if (!com)
                return;
            const station::CommandOutcome o = ins_.connectLaser(*com);
            if (!o.ok)
                c.error(kHardwareError, o.text);
        });
        tree_.add("INSTrument:LASer:CONNect?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.station().laserConnected() ? "1" : "0");
        });
        // Answers five quoted identity texts, then the state code and the laser's minimum and
        // maximum wavelength.
        tree_.add("INSTrument:LASer:INFO?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            if (!ins_.station().laserConnected()) {
                c.error(err::kHardwareMissing, "no laser connected");
                return;
            }
            const station::LaserIdentity id = ins_.station().laserIdentity();
            c.reply(Quoted(id.partNumber) + "," + Quoted(id.serialNumber) + "," + Quoted(id.date) +
                    "," + Quoted(id.firmware) + "," + Quoted(id.hardware) + "," +
                    FormatInt(id.stateCode) + "," + FormatDouble(id.minNm) + "," +
                    FormatDouble(id.maxNm));
        });
    }

    // A laser command: refused while measuring or without a laser; its failure is -240.
    bool laserReady(Call &c) const {
        // Only the connection is checked here. The measuring check comes from settable, which each
        // laser command calls first.
        if (!ins_.station().laserConnected()) {
            c.error(err::kHardwareMissing, "no laser connected");
            return false;
        }
        return true;
    }

    void addSource() {
        // The laser reports no state, so emissionOn is updated only after the command succeeds.
        // Turning emission off also clears sweeping, since this server's record would otherwise
        // show a sweep with no light.
        tree_.add("SOURce:POWer:STATe", [*this](Call &c) {
            if (!settable(c) || !laserReady(c))
                return;
            auto on = c.boolean(0);
            if (!on)
                return;
            const station::CommandOutcome o =
                *on ? ins_.station().laserOn() : ins_.station().laserOff();
            if (!o.ok) {
                c.error(kHardwareError, o.text);
                return;
            }
            ins_.emissionOn = *on;
            if (!*on)
                ins_.sweeping = false;
        });
        tree_.add("SOURce:POWer:STATe?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.emissionOn ? "1" : "0");
        });
        tree_.add("SOURce:WAVelength", [*this](Call &c) {
            if (!settable(c) || !laserReady(c))
                return;
            // The wavelength is checked against the laser wavelength limits before the laser is
            // asked.
            auto nm = c.number(0, limits::kLaserWavelength);
            if (!nm)
                return;
            const station::CommandOutcome o = ins_.station().setLaserWavelength(*nm);
            if (!o.ok) {
                // Station code 2 is queued as data out of range, and any other failure as -240. On
                // failure the remembered wavelength stays unchanged.
                c.error(o.code == 2 ? err::kDataOutOfRange : kHardwareError, o.text);
                return;
            }
            // The remembered wavelength also becomes the power-meter wavelength for INITiate and
            // the default for MEASure:POWer?.
            ins_.laserWavelengthNm = *nm;
        });
        tree_.add("SOURce:WAVelength?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(FormatDouble(ins_.laserWavelengthNm));
        });
        // A sweep on uses the SENSe start, stop and speed values as they are when this command
        // runs. Later SENSe changes do not alter a running laser sweep.
        tree_.add("SOURce:SWEep:STATe", [*this](Call &c) {
            if (!settable(c) || !laserReady(c))
                return;
            auto on = c.boolean(0);
            if (!on)
                return;
            const InstrumentSettings &s = ins_.settings();
            const station::CommandOutcome o =
                *on ? ins_.station().startLaserSweep(s.startNm, s.stopNm, s.speedNmPerS)
                    : ins_.station().stopLaserSweep();
            if (!o.ok) {
                c.error(o.code == 2 ? err::kDataOutOfRange : kHardwareError, o.text);
                return;
            }
            ins_.sweeping = *on;
        });
        tree_.add("SOURce:SWEep:STATe?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.sweeping ? "1" : "0");
        });
    }

    void addSense() {
        // Each SENSe setting shares the same settings object with every client. Settings changes
        // are refused during a measurement and are used by the next INITiate.
        intSetting(
            "SENSe:WAVelength:STARt", limits::kWavelength,
            [](InstrumentSettings &s, int v) { s.startNm = v; },
            [](const InstrumentSettings &s) { return s.startNm; });
        intSetting(
            "SENSe:WAVelength:STOP", limits::kStop,
            [](InstrumentSettings &s, int v) { s.stopNm = v; },
            [](const InstrumentSettings &s) { return s.stopNm; });
        intSetting(
            "SENSe:SWEep:SPEed", limits::kSpeed,
            [](InstrumentSettings &s, int v) { s.speedNmPerS = v; },
            [](const InstrumentSettings &s) { return s.speedNmPerS; });
        intSetting(
            "SENSe:SWEep:POINts", limits::kPoints,
            [](InstrumentSettings &s, int v) { s.points = v; },
            [](const InstrumentSettings &s) { return s.points; });
        intSetting(
            "SENSe:AVERage:COUNt", limits::kAverages,
            [](InstrumentSettings &s, int v) { s.averages = v; },
            [](const InstrumentSettings &s) { return s.averages; });
        intSetting(
            "SENSe:CHANnel", limits::kChannel, [](InstrumentSettings &s, int v) { s.channel = v; },
            [](const InstrumentSettings &s) { return s.channel; });
        // The choice index is cast straight to MeasurementMode. The order DEVice, LASer, POWer
        // must therefore stay the enum's order, as must kNames in the query below.
        tree_.add("SENSe:FUNCtion", [*this](Call &c) {
            if (!settable(c))
                return;
            if (auto v = c.choice(0, {"DEVice", "LASer", "POWer"}))
                ins_.settings().mode = static_cast<station::MeasurementMode>(*v);
        });
        tree_.add("SENSe:FUNCtion?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            static const char *const kNames[] = {"DEV", "LAS", "POW"};
            c.reply(kNames[static_cast<int>(ins_.settings().mode)]);
        });
    }

    void addMeasurement() {
        // The request is built from the shared settings, the reference flag and the stored
        // backgrounds. The power-meter wavelength is the last one set through SOURce:WAVelength.
        // If start refuses, its code and detail are queued for this client.
        tree_.add("INITiate[:IMMediate]", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            station::MeasurementRequest request =
                BuildRequest(ins_.settings(), ins_.takeReferenceNext(), ins_.backgrounds());
            request.powerMeterWavelengthNm = ins_.laserWavelengthNm;
            std::string detail;
            if (int code = ins_.start(request, &c.session(), &detail))
                c.error(code, detail);
        });
        tree_.add("ABORt", [*this](Call &c) {
            if (c.expect(0, 0))
                ins_.abort();
        });
        // Handles three cases for the same session. While its reading is still running, it waits
        // again. Once the reading has ended, takePowerResult hands it over exactly once, as a
        // number or as the queued failure. Otherwise it starts a new power measurement.
        tree_.add("MEASure:POWer?", [*this](Call &c) {
            if (!c.expect(0, 1))
                return;
            scpi::Session *me = &c.session();
            if (ins_.powerPendingFor(me)) {
                c.waitForOperation();
                return;
            }
            if (auto r = ins_.takePowerResult(me)) {
                if (r->ok() && r->powerDbm)
                    c.reply(FormatFloat(*r->powerDbm));
                else
                    ins_.reportFailure(*r, me);
                return;
            }
            // The optional parameter overrides the laser wavelength for this reading only. For
            // example, "MEAS:POW? 1310" measures at 1310 without changing SOURce:WAVelength.
            double nm = ins_.laserWavelengthNm;
            if (!c.params().empty()) {
                auto v = c.number(0, limits::kLaserWavelength);
                if (!v)
                    return;
                nm = *v;
            }
            // A copy of the settings is used, so the shared mode stays as set. A reference is
            // never taken for a power reading.
            InstrumentSettings s = ins_.settings();
            s.mode = station::MeasurementMode::PowerMeter;
            station::MeasurementRequest request = BuildRequest(s, false, ins_.backgrounds());
            request.powerMeterWavelengthNm = nm;
            std::string detail;
            // The final true marks this as a power query, so the result is kept for this session
            // to collect instead of being treated as a sweep.
            if (int code = ins_.start(request, me, &detail, true)) {
                c.error(code, detail);
                return;
            }
            c.waitForOperation(); // answered when the reading is in
        });
    }

    void addFetch() {
        // Refused during any measurement, sweep or power. Otherwise answers the last power-meter
        // reading, whether it came from MEASure:POWer? or from INITiate in power mode.
        tree_.add("FETCh:POWer?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            if (ins_.measuring()) {
                c.error(err::kDataCorruptOrStale, "a measurement is running");
                return;
            }
            if (auto dbm = ins_.lastPowerDbm())
                c.reply(FormatFloat(*dbm));
            else
                c.error(err::kDataCorruptOrStale, "no power reading yet");
        });
    }

    // The last sweep's data, or -230 with the reason when there is none to give.
    const station::MeasurementResult *trace(Call &c) const {
        // The three -230 cases are, in order: a measurement running, no sweep yet, and a failed
        // last sweep. Callers reply only when a pointer comes back.
        if (ins_.measuring()) {
            c.error(err::kDataCorruptOrStale, "a measurement is running");
            return nullptr;
        }
        const auto &last = ins_.lastResult();
        if (!last) {
            c.error(err::kDataCorruptOrStale, "no measurement yet");
            return nullptr;
        }
        if (!last->ok()) {
            c.error(err::kDataCorruptOrStale, "the last measurement failed");
            return nullptr;
        }
        return &*last;
    }

    // The channels of the last spectrum under the current analysis settings.
    std::optional<station::ChannelAnalysis> channels(Call &c) const {
        // Re-analyses on every query, so changing CALCulate:ANALysis direction or level after a
        // sweep changes the answers without a new measurement. The other analysis settings stay as
        // the sweep's request had them.
        const station::MeasurementResult *r = trace(c);
        if (r == nullptr)
            return std::nullopt;
        // A background has no analysis, so it yields an empty analysis and CHANnel:COUNt? answers
        // 0.
        if (!r->analysis)
            return station::ChannelAnalysis{}; // a background: nothing analysed
        station::AnalysisSettings settings = r->request.analysis;
        settings.direction = ins_.settings().direction;
        settings.levelDb = ins_.settings().levelDb;
        return station::AnalyzeChannels(r->wavelengthNm, r->level, settings);
    }

    void addTraceAndCalculate() {
        // The point count is the length of the wavelength vector of the last good sweep.
        tree_.add("TRACe:POINts?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            if (const station::MeasurementResult *r = trace(c))
                c.reply(FormatInt(static_cast<long long>(r->wavelengthNm.size())));
        });
        tree_.add("TRACe[:DATA]?", [*this](Call &c) {
            if (!c.expect(0, 1))
                return;
            // The default is the level trace (index 1). WAVelength selects index 0.
            int which = 1;
            if (!c.params().empty()) {
                auto v = c.choice(0, {"WAVelength", "LEVel"});
                if (!v)
                    return;
                which = *v;
            }
            // Encoding follows this session's format, which *RST returns to its default.
            if (const station::MeasurementResult *r = trace(c))
                c.reply(scpi::EncodeFloats(which == 0 ? r->wavelengthNm : r->level,
                                           c.session().format()));
        });
        tree_.add("TRACe:UNIT?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            if (const station::MeasurementResult *r = trace(c))
                c.reply(r->unit == station::LevelUnit::dB ? "DB" : "DBM");
        });
        // Takes no parameters. It only flags the next INITiate to take a reference; nothing is
        // measured here.
        tree_.add("CALCulate:REFerence:TAKE", [*this](Call &c) {
            if (settable(c, 0, 0))
                ins_.takeReferenceNext() = true;
        });
        tree_.add("CALCulate:REFerence:STATe", [*this](Call &c) {
            if (!settable(c))
                return;
            if (auto on = c.boolean(0))
                ins_.settings().removeReference = *on;
        });
        tree_.add("CALCulate:REFerence:STATe?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.settings().removeReference ? "1" : "0");
        });
        tree_.add("CALCulate:REFerence:POINts?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            // Reads the background of the current channel, with channel 1 at index 0. This relies
            // on the channel setting staying within limits::kChannel.
            const auto &bg = ins_.backgrounds()[static_cast<size_t>(ins_.settings().channel - 1)];
            c.reply(FormatInt(static_cast<long long>(bg.size())));
        });
        tree_.add("CALCulate:ANALysis:DIRection", [*this](Call &c) {
            if (!settable(c))
                return;
            if (auto v = c.choice(0, {"TRANsmission", "REFLection"}))
                ins_.settings().direction = *v == 0 ? station::AnalysisDirection::Transmission
                                                    : station::AnalysisDirection::Reflection;
        });
        tree_.add("CALCulate:ANALysis:DIRection?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(ins_.settings().direction == station::AnalysisDirection::Transmission
                            ? "TRAN"
                            : "REFL");
        });
        tree_.add("CALCulate:ANALysis:LEVel", [*this](Call &c) {
            if (!settable(c))
                return;
            if (auto v = c.number(0, limits::kLevel))
                ins_.settings().levelDb = *v;
        });
        tree_.add("CALCulate:ANALysis:LEVel?", [*this](Call &c) {
            if (c.expect(0, 0))
                c.reply(FormatDouble(ins_.settings().levelDb));
        });
        tree_.add("CALCulate:CHANnel:COUNt?", [*this](Call &c) {
            if (!c.expect(0, 0))
                return;
            if (auto a = channels(c))
                c.reply(FormatInt(static_cast<long long>(a->channels.size())));
        });
        tree_.add("CALCulate:CHANnel:DATA?", [*this](Call &c) {
            if (!c.expect(1, 1))
                return;
            // Channel numbers are 1-based. For example, n = 3 reads index 2. A number above the
            // channel count is refused with the count in the detail, such as "there are 2
            // channels".
            auto n = c.number(0, {scpi::Unit::None, 1, 1e9, 1, true});
            if (!n)
                return;
            auto a = channels(c);
            if (!a)
                return;
            if (*n > static_cast<double>(a->channels.size())) {
                c.error(err::kDataOutOfRange,
                        "there are " + std::to_string(a->channels.size()) + " channels");
                return;
            }
            const station::ChannelRow &row = a->channels[static_cast<size_t>(*n) - 1];
            // Answers four floats: centre wavelength, centre frequency, bandwidth and level.
            c.reply(FormatFloat(row.centreNm) + "," + FormatFloat(row.centreTHz) + "," +
                    FormatFloat(row.bandwidthNm) + "," + FormatFloat(row.levelDb));
        });
    }

    // Gives the handlers an unqualified FormatDouble next to the imported FormatFloat and
    // FormatInt.
    static std::string FormatDouble(double v) { return scpi::FormatDouble(v); }

    scpi::CommandTree &tree_;
    Instrument &ins_;
};

} // namespace

void AddInstrumentCommands(scpi::CommandTree &tree, Instrument &instrument) {
    // A temporary Commands is enough because each handler holds its own copy. The tree and the
    // instrument must still outlive the handlers.
    Commands(tree, instrument).addAll();
}

} // namespace kmrd
