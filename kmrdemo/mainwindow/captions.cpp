/*
 * Two fixed caption tables and a lookup by object name. form1Captions holds the 36 default
 * captions, and form1StateCaptions holds the 3 that replace a default while a state lasts.
 * findCaption returns the first row whose control name matches exactly.
 */
#include "mainwindow/captions.h"

#include <array>
#include <cstring>

namespace kmrdemo {

namespace {

// The row count is fixed in the type, so adding a row without raising 36 does not compile.
constexpr std::array<CaptionRow, 36> kForm1 = {{
    {"TitleLabel", "Brimlux KMR Demo Operation Program", "Brimlux KMR 演示操作程序", 36},
    {"KMRSetting", "KMR Setting", "KMR设置", 14},
    {"TLSSetting", "TLS Setting", "TLS设置", 14},
    {"ScanSetting", "KMR&TLS Scan Setting", "KMR&TLS 扫描设置", 14},
    {"KMRMeasure", "KMR Measurements", "KMR测量", 14},
    {"DataSetting", "Data Analysis", "数据分析", 14},
    {"SetKMRComPort", "Set KMR COM Port", "设置KMR COM端口", 12},
    {"SetConnection", "Set KMR Connection", "设置KMR连接", 12},
    {"SetTLSComPort", "Set TLS COM Port", "设置TLS COM端口", 12},
    {"TLSOnOff", "Set TLS On", "打开激光", 12},
    {"StartStopSweep", "Start TLS Sweep", "开始TLS扫描", 12},
    {"SingleMeasure", "Single Measurement", "单次测量", 12},
    {"RepeatMeasure", "Repeat Measurements", "重复测量", 12},
    {"StopKMRScan", "Stop KMR Scan", "停止KMR扫描", 12},
    {"ReadKMRInfo", "Read KMR Info", "显示KMR信息", 12},
    {"ReadTLSInfo", "Read TLS Info", "显示TLS信息", 12},
    {"LanguageButton", "English", "中文", 14},
    {"CloseExit", "Close / Exit", "关闭/退出", 14},
    {"CheckPowerMeter", "Power Meter", "单波长功率计", 12},
    {"CheckAlignMode", "TLS Power Spectrum", "输入激光的功率谱", 12},
    {"CheckKMRScanMode", "Device IL Spectrum", "测试器件的插损谱", 12},
    {"CheckRemoveBKG", "Remove Background", "去除背景", 12},
    {"TakeBackground", "Background", "取背景", 12},
    {"MeasureSpectrum", "Spectrum", "扫光谱", 12},
    {"TextLabel1", "Start Wavelength", "开始波长", 12},
    {"TextLabel2", "Stop Wavelength", "结束波长", 12},
    {"TextLabel3", "Sweep Speed", "扫描速度", 12},
    {"TextLabel4", "WL =", "波长 =", 12},
    {"TextLabel5", "Power =", "功率 =", 12},
    {"TextLabel6", "Average Number (<255)", "平均次数 (<255)", 12},
    {"TextLabel7", "Data Length (<=20001)", "数据长度 (<=20001)", 12},
    {"TextLabel8", "Center WL & BW at", "中心波长和带宽：在", 12},
    {"BasePower", "Base Power", "取参考功率", 12},
    {"Ref0Power", "Ref-0 dBm", "功率归零", 12},
    {"Reflection", "Reflection", "反射通道", 12},
    {"Transmission", "Transmission", "透射通道", 12},
}};

// Each control here also appears in kForm1, and these rows give its other-state caption. For
// example, TLSOnOff reads "Set TLS Off" instead of "Set TLS On".
constexpr std::array<CaptionRow, 3> kForm1States = {{
    {"SetConnection", "KMR Connected", "KMR连接完成", 12},
    {"TLSOnOff", "Set TLS Off", "关闭TLS", 12},
    {"StartStopSweep", "Stop TLS Sweep", "停止TLS扫描", 12},
}};

} // namespace

std::span<const CaptionRow> form1Captions() {
    return kForm1;
}

std::span<const CaptionRow> form1StateCaptions() {
    return kForm1States;
}

// strcmp compares exact, case-sensitive bytes and the loop stops at the first match, so a
// duplicated name only ever finds its first row. A miss walks the whole table and returns nullptr.
const CaptionRow *findCaption(std::span<const CaptionRow> table, const char *control) {
    for (const CaptionRow &row : table)
        if (std::strcmp(row.control, control) == 0)
            return &row;
    return nullptr;
}

} // namespace kmrdemo
