#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into fuzz/corpus/<target>/: a few well-formed
replies, tables and files per target, built from their byte layouts, for the fuzzer to
start from. Run it again after changing an input layout."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def frame(word, words, status=0, checksum_delta=0):
    """A module reply: 0xAA, the word, N, status and words big-endian, the byte sum."""
    body = [status] + list(words)
    m = bytes([0xAA]) + word.encode() + struct.pack(">H", len(body))
    m += b"".join(struct.pack(">H", w & 0xFFFF) for w in body)
    return m + struct.pack(">H", (sum(m[1:]) + checksum_delta) & 0xFFFF)


def frame_bytes(word, payload, status=0):
    """A reply whose payload is given as bytes (even length)."""
    words = [payload[i] << 8 | payload[i + 1] for i in range(0, len(payload), 2)]
    return frame(word, words, status)


def block(word, samples, reading=20):
    return frame(word, [reading, len(samples)] + samples)


def record16(message):
    return struct.pack(">H", len(message)) + message


IDENTITY = (b"KMRCB-0".ljust(20, b"\0") + b"SN0001".ljust(20, b"\0") + b"04/15/2025" +
            b"FW1.00".ljust(8, b"\0") + b"HW1.0".ljust(12, b"\0") + struct.pack(">H", 271) +
            bytes(8))


def image(model, kind, clock_lines=0):
    """A calibration table as the module keeps it (big-endian), cut after its last
    non-zero byte (the fuzz targets pad it with zeros)."""
    b = bytearray(32768)
    b[10:20] = b"KMR-100   "
    b[169] = model
    b[143] = 15
    b[144:146] = struct.pack(">H", 1001)
    b[146:148] = struct.pack(">H", clock_lines)
    b[148:150] = struct.pack(">H", kind)
    b[160:164] = struct.pack(">I", 1500000)
    b[164:168] = struct.pack(">I", 1600000)
    for k in range(15):  # breakpoints +8 .. -34 dBm, 1/256 dB
        b[220 + 2 * k:222 + 2 * k] = struct.pack(">h", int((8 - 3 * k) * 256))
    for k in range(clock_lines):  # kind 2: lines 49.5 GHz apart from 184 THz, MHz
        b[4096 + 4 * k:4100 + 4 * k] = struct.pack(">I", 184000000 + 49500 * k)
    return bytes(b).rstrip(b"\0")


def fclk(count, start_mhz=191000000, step_mhz=50000, count_field=None, fmt=(2, 0, 1, 9)):
    f = [start_mhz + i * step_mhz for i in range(count)]
    w = [299792458.0 / mhz * 1000.0 for mhz in f]
    out = struct.pack("<i", count if count_field is None else count_field)
    out += struct.pack("<4i", *fmt) + bytes(20)
    out += struct.pack("<%di" % count, *f) + struct.pack("<%df" % count, *w)
    return out


def clock_samples(n, period):
    return [int(8000 + 6000 * math.cos(2 * math.pi * i / period)) for i in range(n)]


def seeds():
    ok = frame("SOFF", [])
    ckin = frame("CKIN", [1])
    sign = block("SIGN", list(range(1000, 1010)))
    s = {}
    s["fuzz_frame_reader"] = {
        "whole_frames": b"\xff" + ok + ckin + sign,
        "byte_by_byte": b"\x00" + ok + ckin,
        "noise_before": b"\x10" + bytes([0x0D, 0x0A, 0x11, 0x13, 0x55]) + ckin + sign,
        "body_short": b"\xff" + frame("SIGN", [0] * 100)[:60],
        "count_too_large": b"\x3f" + b"\xaaSIGN\xff\xff" + bytes(300),
        # The longest frame a message may hold (N = 10,009), then the start of the next.
        "largest_frame": b"\xff" + block("SIGN", [0x1234] * 10006) + ok[:9],
    }
    s["fuzz_frame_assembler"] = dict(s["fuzz_frame_reader"])
    # Cut at the longest message; its rest starts with a start byte and is skipped.
    s["fuzz_frame_assembler"]["overlong_then_frame"] = (
        b"\x06" + b"\xaaSIGN\x27\x1a" + bytes(20020) + b"\xaa\x00" + ckin)
    head = bytes([0, 0, 10, 0])  # model 0, 10 samples, channel 0
    s["fuzz_reply_parser"] = {
        "identity_and_light": head + record16(frame_bytes("SNFV", IDENTITY)) + record16(ckin),
        "sample_blocks": head + b"".join(
            record16(block(w, list(range(500, 510)))) for w in ("REFC", "RULE", "SIGN", "TIAS")),
        "logging": head + record16(frame("DLOG", [3, 9000, 9100, 9200])) +
        record16(frame("DLOG", [0])),
        "trigger_reports": head + record16(frame("TRIG", [], status=4)) +
        record16(frame("TRIG", [], status=5)) + record16(frame("TRIG", [], status=9)),
        "bad_replies": head + record16(frame("CKIN", [1], checksum_delta=1)) +
        record16(b"\xaaCK") + record16(frame("WHAT", [1, 2])),
        "largest_block": head + record16(block("SIGN", [0x2345] * 5000)),
        "calibration_page": head + record16(
            frame_bytes("CTAB", bytes(2) + struct.pack(">H", 7) + bytes(4096))),
    }
    in_order = bytes([0]) + bytes(range(8))
    s["fuzz_calibration_table"] = {
        "model0_kind0": in_order + image(0, 0),
        "model1_kind1": in_order + image(1, 1),
        "model0_kind2": in_order + image(0, 2, clock_lines=40),
        "model2_external": in_order + image(2, 2),
        "page7_first": bytes([0, 7, 1, 2, 3, 4, 5, 6, 0]) + image(0, 0),
        "crc_as_given": bytes([1]) + bytes(range(8)) + image(0, 0),
    }
    s["fuzz_fclk_file"] = {
        "grid_101": fclk(101),
        "grid_1024": fclk(1024, step_mhz=10000),
        "short_file": fclk(101)[:300],
        "count_too_large": fclk(4, count_field=5000),
        "format_wrong": fclk(8, fmt=(1, 0, 1, 9)),
    }
    # start 1520 nm, span 1 nm, 200 nm/s, average 1, 101 output points: 100 samples.
    scan = bytes([0, 0, 20, 0, 9, 0, 0, 100])

    def rec(kind, message):
        return bytes([kind]) + struct.pack(">H", len(message)) + message

    ref = rec(0x81, block("REFC", [9000] * 100))
    clk = rec(0x82, block("RULE", clock_samples(100, 25)))
    sig = rec(0x80, block("SIGN", [8800] * 100))
    s["fuzz_sample_data"] = {
        "full_scan": scan + ref + clk + sig,
        "model1_both_detectors": bytes([1]) + scan[1:] + ref + clk + rec(0x83, block(
            "TIAS", [8700] * 100)) + sig,
        "blocks_in_pieces": scan + rec(0x81, block("REFC", [9000] * 60)) +
        rec(0x01, block("REFC", [9000] * 40)) + clk + sig,
        "logging": scan + rec(0x04, frame("DLOG", [3, 9000, 9100, 9200])),
    }
    laser_info = frame_bytes("SNFV", IDENTITY[:72] + struct.pack(">HII", 1, 1500000, 1630000))
    s["fuzz_laser_reply"] = {
        "accepted": frame("LSON", []),
        "error_code": frame("GOWL", [], status=2),
        "sweep_setting": frame("RDSW", [1]),
        "laser_info": laser_info,
        "module_info": frame_bytes("SNFV", IDENTITY),
    }

    def spectrum(direction, dbdown, lower, upper, values, start=1550.0, spacing=0.01):
        # FuzzedDataProvider takes strings from the front ("\\" escapes, "\\x" ends one)
        # and numbers from the back.
        out = bytearray()
        for text in (dbdown, lower, upper):
            out += text.encode().replace(b"\\", b"\\\\") + b"\\x"
        out += b"".join(struct.pack("<f", v) for v in values)
        # Back to front: the direction byte, then the start and the spacing (8 bytes each,
        # as fractions of their ranges).
        start_bits = int((start - 1.0) / 1999.0 * (2**64 - 1))
        spacing_bits = int((spacing - 1e-6) / (1.0 - 1e-6) * (2**64 - 1))
        out += struct.pack(">Q", spacing_bits)[::-1] + struct.pack(">Q", start_bits)[::-1]
        out += bytes([direction])
        return bytes(out)

    notch = [-30.0 if abs(i - 100) < 5 else -1.0 for i in range(201)]
    bands = [-1.0 if (i // 40) % 2 else -40.0 for i in range(401)]
    s["fuzz_spectrum_analysis"] = {
        "reflection_notch": spectrum(0, "-3.0", "1549.000", "1553.000", notch),
        "transmission_bands": spectrum(1, "-3.0", "1550.000", "1554.000", bands),
        "non_finite": spectrum(1, "-1.5", "abc", "", [float("nan"), float("inf")] * 60),
    }
    return s


def main():
    for target, files in seeds().items():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
