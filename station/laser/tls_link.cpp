/*
 * Runs one serial request and reply at a time with the laser. SendTlsCommand checks a frame text
 * against the N it declares, appends the checksum and writes the bytes. ReadTlsReply waits a fixed
 * delay, reads the header to learn N, then waits for the rest. The command methods pair the two,
 * read the status and words from the hex text, and store the results in LaserValues and the view.
 * A port error during a read closes the port, so later exchanges fail at once until OpenPort
 * succeeds again.
 */
#include "laser/tls_link.h"

#include "comport/com_path.h"
#include "laser/event_wait.h"
#include "laser/tls_fields.h"
#include "laser/tls_frame.h"
#include "laser/tls_texts.h"

namespace station {

namespace {

constexpr double kPreReadWaitMs = 100;     // the laser needs this long before it answers
constexpr double kSweepStopSettleMs = 200; // and this long after a sweep stop
const QString kAccepted = QStringLiteral("0000");

bool IsHexText(const QString &text) {
    for (QChar c : text)
        if (!c.isDigit() && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')) &&
            !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return false;
    return true;
}

} // namespace

TlsLink::TlsLink(LaserValues &values, LaserView &view) : values_(values), view_(view) {}

// A port that is already open is kept, even when comNumber names a different one.
bool TlsLink::OpenPort(int comNumber) {
    if (port_.isOpen())
        return true;
    port_.setPortName(QString::fromStdString(kmr::comPortPath(comNumber)));
    port_.setBaudRate(QSerialPort::Baud115200);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (port_.open(QIODevice::ReadWrite))
        return true;
    port_.clearError();
    return false;
}

void TlsLink::ClosePort() {
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

bool TlsLink::SendTlsCommand(int mode, int lastIndex, qint64 value, QString &frameText) {
    if (!port_.isOpen())
        return false;
    // Leftover bytes from an earlier exchange are dropped, so the read sees only this command's
    // reply.
    port_.clear(QSerialPort::AllDirections);
    // Only mode 2 alters the frame; every other mode sends the text as given.
    if (mode == 2) {
        if (value < 0 || value > 0xFFFFFFFFll) {
            view_.ShowInfo(
                FieldRefusedText(value < 0 ? FieldProblem::Negative : FieldProblem::TooLarge,
                                 QString::number(value), false, values_.LanguageMode),
                InfoColor::Red, 0);
            return false;
        }
        frameText += HexDigits(static_cast<uint64_t>(value), 8);
    }
    // The frame must be exactly what its N declares: the body up to the checksum, or the
    // body with a checksum the caller already appended (that copy is replaced, not sent twice).
    const qsizetype bodyDigits = 2 * static_cast<qsizetype>(lastIndex - 1);
    // For N = 0, lastIndex is 8 and the body is 14 digits. For GOWL, N = 2 gives lastIndex 12 and
    // 22 digits: the 14-digit head plus the 8 value digits.
    bool wordCountOk = false;
    const int wordCount = ReplyWordCountText(frameText).toInt(&wordCountOk, 16);
    if (lastIndex < TlsLastIndex(0) || !wordCountOk || TlsLastIndex(wordCount) != lastIndex ||
        (frameText.size() != bodyDigits && frameText.size() != bodyDigits + 4) ||
        !IsHexText(frameText)) {
        view_.ShowInfo(MalformedFrameText(values_.LanguageMode), InfoColor::Red, 0);
        return false;
    }
    QByteArray frame = HexTextToBytes(frameText.left(bodyDigits));
    // The sum covers bytes 1 through lastIndex-2, everything after the start byte up to the
    // checksum itself, and it is sent high byte first.
    const uint16_t sum = TlsByteSum(frame, 1, lastIndex - 2);
    frameText = frameText.left(bodyDigits) + HexDigits(sum, 4);
    frame.append(static_cast<char>(sum >> 8));
    frame.append(static_cast<char>(sum & 0xFF));
    if (port_.write(frame) != frame.size())
        return false;
    port_.flush();
    return true;
}

TlsReadResult TlsLink::ReadTlsReply(QString &reply, QString &checksum) {
    if (!port_.isOpen())
        return TlsReadResult::PortFault;
    // The delay runs the thread's events, so the port may have been closed by the time it ends;
    // that is why it is checked again.
    WaitMilliseconds(kPreReadWaitMs);
    if (!port_.isOpen())
        return TlsReadResult::PortFault;

    bool portFailed = false;
    // Each call gets a fresh ReplyTimeoutMs window, so the two stages together may take twice
    // that. A port error other than a time-out ends the wait early through portFailed.
    auto waitFor = [&](qint64 count) {
        const auto deadline =
            EventWait::Clock::now() + std::chrono::milliseconds(values_.ReplyTimeoutMs);
        return EventWait::Until(
            [&] { return portFailed || port_.bytesAvailable() >= count; }, deadline,
            [&](QObject *context, const std::function<void()> &wakeUp) {
                QObject::connect(&port_, &QSerialPort::readyRead, context, wakeUp);
                QObject::connect(&port_, &QSerialPort::errorOccurred, context,
                                 [&portFailed, wakeUp](QSerialPort::SerialPortError e) {
                                     if (e != QSerialPort::NoError &&
                                         e != QSerialPort::TimeoutError)
                                         portFailed = true;
                                     wakeUp();
                                 });
            });
    };

    if (!waitFor(kTlsHeaderBytes)) {
        if (values_.ReportTimeouts == 1)
            ReportTimeout();
        return TlsReadResult::TimedOut;
    }
    if (portFailed)
        return PortVanished();
    QByteArray bytes = port_.readAll();
    // The text is appended to reply, so callers pass an empty string.
    reply += BytesToHexText(bytes);

    const int wordCount = ReplyWordCountText(reply).toInt(nullptr, 16);
    // Bytes still missing from the 9 + 2N frame: for N = 42 the frame is 93 bytes, so with 7 in
    // hand rest is 86. Any extra bytes already read make it smaller.
    const qint64 rest = kTlsHeaderBytes + 2 * (static_cast<qint64>(wordCount) + 1) - bytes.size();
    if (rest > 0) {
        const bool complete = waitFor(rest);
        // Whatever arrived is kept even on a time-out, which is how TimedOut carries its partial
        // reply.
        const QByteArray more = port_.readAll();
        bytes += more;
        reply += BytesToHexText(more);
        if (portFailed)
            return PortVanished();
        if (!complete) {
            if (values_.ReportTimeouts != 0)
                ReportTimeout();
            return TlsReadResult::TimedOut;
        }
    }

    // The sum is rebuilt from bytes 1 through size-3, leaving out the two checksum bytes. A status
    // other than 0000 is shown only when this sum matches the reply's own last four digits.
    const QByteArray all = HexTextToBytes(reply);
    checksum = HexDigits(TlsByteSum(all, 1, static_cast<int>(all.size()) - 3), 4);
    if (checksum == reply.right(4) && ReplyStatusText(reply) != kAccepted)
        ShowTlsErrorCode(ReplyStatusText(reply));
    return TlsReadResult::Complete;
}

TlsReadResult TlsLink::PortVanished() {
    // The device went away (unplugged, simulator stopped): later steps find the port closed
    // and fail at once instead of waiting out their time-outs.
    ClosePort();
    return TlsReadResult::PortFault;
}

void TlsLink::ShowTlsErrorCode(const QString &code) {
    view_.ShowInfo(TlsErrorReport(code, values_.LanguageMode), InfoColor::Red, 12);
}

void TlsLink::ReportTimeout() {
    view_.ShowInfo(TlsTimeoutReport(values_.LanguageMode), InfoColor::Red, 12);
}

bool TlsLink::SendInfoRequest(int mode, QString &reply) {
    QString frame = kSnfvText;
    if (!SendTlsCommand(mode, TlsLastIndex(1), 0, frame))
        return false;
    QString checksum;
    // A timed-out reply still counts as success here; only a port fault fails, and DecodeTlsInfo
    // accepts a short or empty reply.
    return ReadTlsReply(reply, checksum) != TlsReadResult::PortFault;
}

bool TlsLink::QueryDeviceInfo(TlsInfoFields &fields) {
    QString reply;
    if (!SendInfoRequest(4, reply))
        return false;
    fields = DecodeTlsInfo(HexTextToBytes(reply));
    FillTextLines(fields, values_.DiscoveredDeviceLines);
    return true;
}

bool TlsLink::ReadTlsInfoFields(TlsInfoFields &fields) {
    QString reply;
    if (!SendInfoRequest(5, reply))
        return false;
    fields = DecodeTlsInfo(HexTextToBytes(reply));
    TlsInfoLines &lines = values_.LaserInfoLines;
    FillTextLines(fields, lines);
    // Without a full 42-word reply, the state, the range and their two lines keep their earlier
    // values.
    if (fields.hasStateAndRange) {
        values_.LaserStateCode = fields.stateCode;
        values_.LaserMinWavelengthNm = static_cast<float>(fields.shortestPm / 1000.0);
        values_.LaserMaxWavelengthNm = static_cast<float>(fields.longestPm / 1000.0);
        lines.laserState =
            LaserStateText(fields.stateCode, values_.LanguageMode) + QStringLiteral("\r\n");
        lines.wavelengthRange = PmAsNmText(fields.shortestPm) + QLatin1Char('-') +
                                PmAsNmText(fields.longestPm) + QStringLiteral(" (nm)");
    }
    return true;
}

bool TlsLink::ReadSweepSetting() {
    // 100 remains when the request fails to send or the port faults; otherwise it becomes 0 or the
    // code the reply carries.
    values_.SweepSettingCode = 100;
    QString frame = kRdswText;
    if (!SendTlsCommand(1, TlsLastIndex(0), 0, frame))
        return false;
    QString reply, checksum;
    if (ReadTlsReply(reply, checksum) == TlsReadResult::PortFault)
        return false;
    bool ok = false;
    const int code = ReplyFirstWordText(reply).toInt(&ok, 16);
    values_.SweepSettingCode = (ReplyStatusText(reply) == kAccepted && ok) ? code : 0;
    if (values_.SweepSettingCode == 1)
        view_.SetSweepSpeedText(QStringLiteral("120"));
    return true;
}

bool TlsLink::SetTlsWavelength() {
    const QString text = view_.SingleWavelengthText();
    const FieldValue pm = WavelengthTextToPmScaled(text);
    if (pm.problem == FieldProblem::NotANumber) {
        view_.ShowInfo(FieldRefusedText(pm.problem, text, false, values_.LanguageMode),
                       InfoColor::Red, 0);
        return false;
    }
    // Single-precision products, as the range is kept: 1630.001f * 1000 rounds to 1630001.
    const float lowest = values_.LaserMinWavelengthNm * 1000.0f;
    const float highest = values_.LaserMaxWavelengthNm * 1000.0f;
    // A maximum of zero or less counts as no range read yet, and then no wavelength is sent.
    const bool rangeKnown = values_.LaserMaxWavelengthNm > 0.0f;
    if (!pm.ok() || !rangeKnown || static_cast<double>(pm.value) < lowest ||
        static_cast<double>(pm.value) > highest) {
        view_.ShowInfo(WavelengthOutOfRangeText(values_.LanguageMode), InfoColor::Red, 0);
        return false;
    }
    QString frame = kGowlHeadText;
    QString reply, checksum;
    // A refused send and a faulted read share the failure box; a timed-out read goes on to the
    // status check with whatever arrived.
    if (!SendTlsCommand(2, TlsLastIndex(2), static_cast<qint64>(pm.value), frame) ||
        ReadTlsReply(reply, checksum) == TlsReadResult::PortFault) {
        view_.ShowCriticalBox(kWarningTitle, kWavelengthSettingFailed);
        return false;
    }
    const QString status = ReplyStatusText(reply);
    if (status != kAccepted) {
        ShowTlsErrorCode(status);
        return false;
    }
    return true;
}

bool TlsLink::SendSweepStart(const QString &startNm, const QString &stopNm, const QString &speed) {
    const FieldValue start = WavelengthTextToPmWhole(startNm);
    const FieldValue stop = WavelengthTextToPmWhole(stopNm);
    const FieldValue speedWord = SpeedTextToWord(speed);
    const struct {
        const FieldValue &value;
        const QString &text;
        bool isSpeed;
    } checks[] = {{start, startNm, false}, {stop, stopNm, false}, {speedWord, speed, true}};
    // Fields are checked in the order start, stop, speed. Only the first refused one is reported,
    // and nothing is sent.
    for (const auto &c : checks) {
        if (!c.value.ok()) {
            view_.ShowInfo(
                FieldRefusedText(c.value.problem, c.text, c.isSpeed, values_.LanguageMode),
                InfoColor::Red, 0);
            return false;
        }
    }
    QString frame = kSwstHeadText + SweepStartBlockText(static_cast<uint32_t>(start.value),
                                                        static_cast<uint32_t>(stop.value),
                                                        static_cast<uint16_t>(speedWord.value));
    // SWST has N = 11, the 22-byte block after the head, so lastIndex is 30.
    return SendTlsCommand(3, TlsLastIndex(11), 0, frame);
}

QString TlsLink::SetEmission(bool on) {
    QString frame = on ? kLsonText : kLsofText, reply, checksum;
    // The send and read results are ignored; the caller judges by the returned text, which is
    // empty when nothing arrived.
    SendTlsCommand(1, TlsLastIndex(0), 0, frame);
    ReadTlsReply(reply, checksum);
    if (on)
        ReadSweepSetting();
    return reply;
}

bool TlsLink::StartSweep(const QString &startNm, const QString &stopNm, const QString &speed,
                         QString &reply) {
    // A port closed by a failed read sends nothing; the caller's toggle goes back up, so
    // the operator must read why.
    if (!port_.isOpen()) {
        view_.ShowInfo(LaserPortClosedText(values_.LanguageMode), InfoColor::Red, 0);
        return false;
    }
    if (!SendSweepStart(startNm, stopNm, speed))
        return false;
    QString checksum;
    // True means the frame went out; the outcome of the read shows only in reply.
    ReadTlsReply(reply, checksum);
    return true;
}

QString TlsLink::StopSweep() {
    QString frame = kSwspText, reply, checksum;
    SendTlsCommand(3, TlsLastIndex(0), 0, frame);
    // The settle wait sits between send and read, before the read's own 100 ms delay, so on an
    // open port reading starts no sooner than 300 ms after the send.
    WaitMilliseconds(kSweepStopSettleMs);
    ReadTlsReply(reply, checksum);
    return reply;
}

} // namespace station
