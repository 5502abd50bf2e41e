"""The ctypes module over liblumavo.so against kmrsim, and its pure helpers."""

import os
import subprocess
import sys

import numpy as np
import pytest

import lumavo
from conftest import Sim, program

EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "examples")


@pytest.fixture
def sim(com_dir, monkeypatch):
    s = Sim(com_dir, ["--no-laser", "--serial", "PY-SER-1", "--sweep-start", "1530",
                      "--sweep-stop", "1565", "--sweep-speed", "100"])
    monkeypatch.setenv("KMR_COM_DIR", com_dir)
    yield s
    s.stop()


@pytest.fixture
def lib():
    library = lumavo.Library(program("LUMAVO_SO"), show_messages=False)
    yield library
    library.close()


def test_identity_and_a_scan(sim, lib):
    assert len(lib.version()) == 8
    with lib.open_module("COM6") as m:
        info = m.info()
        assert info["serial_number"] == "PY-SER-1"
        assert info["part_number"].startswith("KMR")
        assert info["input_channels"] in (1, 2)
        wl, level = m.scan(1530, 1565, speed=100, points=2001)
    assert wl.dtype == np.float32 and wl.shape == (2001,)
    assert wl[0] == pytest.approx(1530, abs=0.01) and wl[-1] == pytest.approx(1565, abs=0.01)
    assert np.all(np.diff(wl) > 0)
    assert np.all(np.isfinite(level)) and -30 < level.mean() < 15


def test_failures_raise_with_the_librarys_code_and_text(sim, lib):
    with pytest.raises(lumavo.LumavoError) as e:
        lib.open_module("COM9")  # nothing there
    assert e.value.code == lumavo.BAD_HANDLE
    assert e.value.text == lib.status_text(lumavo.BAD_HANDLE)
    with lib.open_module("COM6") as m:
        for start, stop, code in ((1565, 1530, lumavo.SCAN_PARAMETERS),
                                  (1530, 1565, lumavo.SCAN_PARAMETERS)):
            with pytest.raises(lumavo.LumavoError) as e:
                m.scan(start, stop, speed=100, points=0 if start < stop else 2001)
            assert e.value.code == code
            assert e.value.text and e.value.text != "Unknown result code"
    stale = lumavo.Module(lib, 999)
    with pytest.raises(lumavo.LumavoError) as e:
        stale.info()
    assert e.value.code == lumavo.BAD_HANDLE


def test_every_listed_code_has_a_text(lib):
    for code in (-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -21, -22, -23, -24, -25, -27, -28):
        assert lib.status_text(code) not in ("", "Unknown result code"), code
    assert lib.status_text(-12345) == "Unknown result code"


@pytest.mark.parametrize("port,index", [("COM1", 0), ("com6", 5), (30, 29), ("COM30", 29)])
def test_port_index(port, index):
    assert lumavo.port_index(port) == index


@pytest.mark.parametrize("port", ["COM0", "COM31", "LPT1", "COM", 0, "/dev/ttyUSB0"])
def test_port_index_refuses(port):
    with pytest.raises(ValueError):
        lumavo.port_index(port)


def test_decode_info_reads_the_block_layout():
    block = bytearray(150)
    block[0:9] = b"KMRCB-100"
    block[20:24] = b"S\0N1"  # padding inside a field is dropped
    block[40:50] = b"12/01/2026"
    block[70:72] = (271).to_bytes(2, "big")
    block[72:79] = b"KMR-100"
    block[93] = 2
    block[94:98] = (1500000).to_bytes(4, "big", signed=True)
    block[98:102] = (-5).to_bytes(4, "big", signed=True)
    info = lumavo.decode_info(block)
    assert info["part_number"] == "KMRCB-100"
    assert info["serial_number"] == "SN1"
    assert info["manufacture_date"] == "12/01/2026"
    assert info["temperature_c"] == pytest.approx(27.1)
    assert info["model_name"] == "KMR-100"
    assert info["input_channels"] == 2
    assert info["power_range_pm"] == (1500000, -5)
    with pytest.raises(ValueError):
        lumavo.decode_info(block[:149])


def test_the_ctypes_example_scans(sim):
    env = dict(os.environ, KMR_COM_DIR=sim.com_dir)
    r = subprocess.run([sys.executable, os.path.join(EXAMPLES, "scan_with_ctypes.py"),
                        "--library", program("LUMAVO_SO"), "--port", "COM6"],
                       capture_output=True, text=True, env=env, timeout=120)
    assert r.returncode == 0, r.stderr
    assert "S/N PY-SER-1" in r.stdout
    assert "2001 points 1530.000..1565.000 nm" in r.stdout
