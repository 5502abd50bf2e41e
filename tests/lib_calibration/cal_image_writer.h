// Builds calibration tables the way a module holds them, independently of the library:
// a big-endian logical image, its CRC, then the byte-pair swap from offset 400 that the
// module's memory applies, cut into CTAB reply frames.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace caltest {

constexpr int kImageSize = 32768;
constexpr int kPageSize = 4096;

// Table-driven CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF).
inline uint16_t ModbusCrc(const uint8_t *data, size_t length) {
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (int n = 0; n < 256; ++n) {
            uint16_t c = static_cast<uint16_t>(n);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(c >> 1);
            t[n] = c;
        }
        return t;
    }();
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ table[(crc ^ data[i]) & 0xFF]);
    return crc;
}

class CalImageWriter {
public:
    CalImageWriter() : logical_(kImageSize, 0) {}

    void Byte(int offset, uint8_t value) { logical_[offset] = value; }
    void Word(int offset, uint16_t value) {
        logical_[offset] = static_cast<uint8_t>(value >> 8);
        logical_[offset + 1] = static_cast<uint8_t>(value);
    }
    void Dword(int offset, uint32_t value) {
        Word(offset, static_cast<uint16_t>(value >> 16));
        Word(offset + 2, static_cast<uint16_t>(value));
    }
    void Text(int offset, const std::string &text) {
        std::memcpy(&logical_[offset], text.data(), text.size());
    }
    // Places a byte where it must appear on the wire, whatever the region's byte order.
    void TransmittedByte(int offset, uint8_t value) {
        logical_[offset >= 400 ? (offset ^ 1) : offset] = value;
    }

    // A plausible internal-clock KMR-100 table: 1001 reference points over 1500..1600 nm.
    static CalImageWriter Typical(int modelType = 0, int clockKind = 0) {
        CalImageWriter w;
        w.Byte(169, static_cast<uint8_t>(modelType));
        w.Byte(143, 15);
        w.Word(144, 1001);
        w.Word(148, static_cast<uint16_t>(clockKind));
        w.Dword(160, 1500000);
        w.Dword(164, 1600000);
        return w;
    }

    // The 32768 bytes as the module sends them.
    std::vector<uint8_t> Transmitted() const {
        std::vector<uint8_t> image = logical_;
        const uint16_t crc = ModbusCrc(image.data(), kImageSize - 2);
        image[kImageSize - 2] = static_cast<uint8_t>(crc >> 8);
        image[kImageSize - 1] = static_cast<uint8_t>(crc);
        for (int i = 400; i < kImageSize; i += 2)
            std::swap(image[i], image[i + 1]);
        return image;
    }

    // A whole CTAB reply for one page: status 0, an unused word, the page word, the page.
    static std::vector<uint8_t> CtabReply(const std::vector<uint8_t> &transmitted, int page) {
        const int words = 3 + kPageSize / 2;
        std::vector<uint8_t> m(9 + 2 * words, 0);
        m[0] = 0xAA;
        std::memcpy(&m[1], "CTAB", 4);
        m[5] = static_cast<uint8_t>(words >> 8);
        m[6] = static_cast<uint8_t>(words);
        m[11] = static_cast<uint8_t>(page >> 8);
        m[12] = static_cast<uint8_t>(page);
        std::memcpy(&m[13], &transmitted[static_cast<size_t>(page) * kPageSize], kPageSize);
        unsigned sum = 0;
        for (size_t i = 1; i + 2 < m.size(); ++i)
            sum += m[i];
        m[m.size() - 2] = static_cast<uint8_t>(sum >> 8);
        m[m.size() - 1] = static_cast<uint8_t>(sum);
        return m;
    }

private:
    std::vector<uint8_t> logical_;
};

// A .fclk file: little-endian count, format words, five spare words, frequencies, wavelengths.
struct FclkFile {
    int32_t count = 101;
    int32_t format[4] = {2, 0, 1, 9};
    std::vector<int32_t> frequencies;
    std::vector<float> wavelengths;

    // count lines, 50 GHz apart, from startMhz up.
    static FclkFile Grid(int32_t count, int32_t startMhz = 191000000, int32_t stepMhz = 50000) {
        FclkFile f;
        f.count = count;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t mhz = startMhz + i * stepMhz;
            f.frequencies.push_back(mhz);
            f.wavelengths.push_back(static_cast<float>(299792458.0 / mhz * 1000.0));
        }
        return f;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> b;
        const auto put = [&b](uint32_t v) {
            for (int k = 0; k < 4; ++k)
                b.push_back(static_cast<uint8_t>(v >> (8 * k)));
        };
        put(static_cast<uint32_t>(count));
        for (int32_t f : format)
            put(static_cast<uint32_t>(f));
        for (int k = 0; k < 5; ++k)
            put(0);
        for (int32_t f : frequencies)
            put(static_cast<uint32_t>(f));
        for (float w : wavelengths) {
            uint32_t bits;
            std::memcpy(&bits, &w, 4);
            put(bits);
        }
        return b;
    }
};

} // namespace caltest
