/*
 * Builds the bilingual message texts the laser link shows. Each function picks Chinese when
 * languageMode is 2 and English for any other value, and it embeds the code or entered text it is
 * given unchanged.
 */
#include "laser/tls_texts.h"

namespace station {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool Chinese(int languageMode) {
    return languageMode == 2;
}

} // namespace

QString TlsErrorReport(const QString &code, int languageMode) {
    struct CodeText {
        const char *code;
        const char *english;
        const char *chinese;
    };
    static const CodeText kTexts[] = {
        {"0001", "  TLS received an unknown command.", "  激光器接收到未知命令"},
        {"0002", "  TLS received data is Out-Of-Range.", "  激光器接收到的数据超出范围"},
        {"0009", "  TLS received data has Checksum Error.", "  激光器接收到的数据Checksum错误"},
    };
    // The unknown-code text is the default, and a table entry whose code matches exactly replaces
    // it; a lower-case or padded code therefore stays unknown.
    QString text = Chinese(languageMode)
                       ? QStringLiteral("  未知错误码。请联系Brimlux。")
                       : QStringLiteral("  Unknown error code.\r\n  Please report to Brimlux.");
    for (const auto &t : kTexts)
        if (code == QLatin1String(t.code))
            text = QString::fromUtf8(Chinese(languageMode) ? t.chinese : t.english);
    if (Chinese(languageMode))
        return QStringLiteral("  出错提醒!") + kCrLf + kCrLf + QStringLiteral("  错误码 = ") +
               code + kCrLf + text;
    return QStringLiteral("  Error Warning!") + kCrLf + kCrLf + QStringLiteral("  Error Code = ") +
           code + kCrLf + text;
}

QString TlsTimeoutReport(int languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("     系统超时 !!!!\r\n     请检查RS232或者USB电缆\r\n"
                              "     请检查激光器是否上电\r\n     然后重新启动程序");
    return QStringLiteral("     Response Timeout !!!!\r\n     Please check RS232 or USB cable\r\n"
                          "     Please check TLS power supply\r\n     Then restart this program");
}

QString WavelengthOutOfRangeText(int languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("波长超出范围 !\r\n  请重新设置波长 !");
    return QStringLiteral("Wavelength is Out-Of-Range !\r\n  Please set Wavelength again !");
}

QString FieldRefusedText(FieldProblem problem, const QString &text, bool isSpeed,
                         int languageMode) {
    const bool zh = Chinese(languageMode);
    // NotANumber has one text for every field. Every other problem shares the range text of its
    // field kind, so negative and too-large values are not told apart.
    if (problem == FieldProblem::NotANumber)
        return zh ? QStringLiteral("输入不是数字: \"%1\" !\r\n  请重新输入 !").arg(text)
                  : QStringLiteral("Not a number: \"%1\" !\r\n  Please enter it again !").arg(text);
    // 65535 nm/s is the largest speed that fits the 16-bit speed word.
    if (isSpeed)
        return zh ? QStringLiteral("扫描速度 %1 无法发送 !\r\n  请设置0到65535 nm/s的速度 !")
                        .arg(text)
                  : QStringLiteral("Sweep Speed %1 cannot be sent !\r\n"
                                   "  Please set a speed from 0 to 65535 nm/s !")
                        .arg(text);
    // 4294967 nm is the 32-bit picometre limit, 4294967295 pm, divided by 1000 and cut to whole
    // nanometres.
    return zh ? QStringLiteral("波长 %1 无法发送 !\r\n  请设置0到4294967 nm的波长 !").arg(text)
              : QStringLiteral("Wavelength %1 cannot be sent !\r\n"
                               "  Please set a wavelength from 0 to 4294967 nm !")
                    .arg(text);
}

QString MalformedFrameText(int languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("激光器命令帧格式错误, 未发送 !");
    return QStringLiteral("Laser command frame is malformed, not sent !");
}

QString LaserPortClosedText(int languageMode) {
    if (Chinese(languageMode))
        return QStringLiteral("TLS的COM端口已关闭 !\r\n  请检查激光器, 然后重新设置TLS COM端口 !");
    return QStringLiteral("COM Port to TLS is closed !\r\n"
                          "  Please check the TLS, then set the TLS COM port again !");
}

// Only codes 0 and 1 get a name; any other code is shown as its bare number in either language.
QString LaserStateText(int stateCode, int languageMode) {
    if (stateCode == 0)
        return Chinese(languageMode) ? QStringLiteral("0 = 关") : QStringLiteral("0 = Off");
    if (stateCode == 1)
        return Chinese(languageMode) ? QStringLiteral("1 = 开") : QStringLiteral("1 = On");
    return QString::number(stateCode);
}

} // namespace station
