"""kmrd through PyVISA (pyvisa-py, raw socket): a measurement held against kmrsim's truth,
the trace formats against each other, and the example scripts end to end."""

import os
import subprocess
import sys

import numpy as np
import pytest

from conftest import program

EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "examples")
# A dwdm filter on a grid of 0.75 pm, four sweeps averaged (the top of a band is one
# sample: averaging keeps the detector noise within the level tolerance), the laser
# sweeping: kmrsim's own laser on COM7.
SWEEP = ["SENS:FUNC DEV;WAV:STAR 1545;STOP 1560", "SENS:SWE:SPE 15;POIN 20001",
         "SENS:AVER:COUN 4;:SENS:CHAN 1", "CALC:ANAL:DIR TRAN;LEV 3"]
EXAMPLE_SWEEP = ["--start", "1545", "--stop", "1560", "--speed", "15", "--averages", "4"]
SIM = ["--device", "thru"]
KMRD = ["--module", "COM6", "--laser", "COM7"]


def errors(inst):
    found = []
    while True:
        code, text = inst.query("SYST:ERR?").split(",", 1)
        if int(code) == 0:
            return found
        found.append((int(code), text))


def switch_device(sim, device):
    """kmrsim serves the next sweep through another device (and rewrites its truth)."""
    subprocess.run([program("KMRSIM"), "ctl", "--com-dir", sim.com_dir, "device", device],
                   check=True, capture_output=True, timeout=20)


def measure(inst):
    inst.write("INIT")
    assert inst.query("*OPC?") == "1"
    assert errors(inst) == []


def test_dwdm_channels_match_the_simulators_truth(station, visa):
    sim, server = station(SIM, KMRD)
    inst = visa(server.resource())
    assert inst.query("*IDN?").startswith("Lumavo,")
    for line in SWEEP:
        inst.write(line)
    inst.write("SOUR:POW:STAT ON")
    assert errors(inst) == []

    inst.write("CALC:REF:TAKE")
    measure(inst)
    assert inst.query("CALC:REF:POIN?") == "20001"

    switch_device(sim, "dwdm")
    inst.write("CALC:REF:STAT ON")
    measure(inst)
    assert inst.query("TRAC:UNIT?") == "DB"

    truth = sim.truth()["channels"]
    count = int(inst.query("CALC:CHAN:COUN?"))
    assert count == len(truth)
    for k in range(1, count + 1):
        centre, thz, bw, level = (float(v) for v in inst.query(f"CALC:CHAN:DATA? {k}").split(","))
        t = min(truth, key=lambda b: abs(b["centreNm"] - centre))
        assert centre == pytest.approx(t["centreNm"], abs=0.002), f"channel {k}"
        assert bw == pytest.approx(t["rightNm"] - t["leftNm"], abs=0.003), f"channel {k}"
        assert level == pytest.approx(t["levelDb"], abs=0.05), f"channel {k}"
        assert thz == pytest.approx(299792.458 / centre, rel=1e-6)
    assert errors(inst) == []


def test_binary_and_ascii_traces_agree_to_the_float(station, visa):
    _, server = station(["--no-laser", "--device", "dwdm", "--sweep-start", "1545",
                         "--sweep-stop", "1565"], ["--module", "COM6", "--no-laser"])
    inst = visa(server.resource())
    inst.write("SENS:WAV:STAR 1545;STOP 1565;:SENS:SWE:POIN 20001")
    measure(inst)
    for which in ("WAV", "LEV"):
        inst.write("FORM ASC")
        ascii_values = np.array(inst.query_ascii_values(f"TRAC:DATA? {which}"), dtype=np.float32)
        assert len(ascii_values) == 20001
        for fmt, datatype, big in (("REAL,32;BORD NORM", "f", True),
                                   ("REAL,32;BORD SWAP", "f", False),
                                   ("REAL,64;BORD NORM", "d", True),
                                   ("REAL,64;BORD SWAP", "d", False)):
            inst.write(f"FORM {fmt}")
            binary = inst.query_binary_values(f"TRAC:DATA? {which}", datatype=datatype,
                                              is_big_endian=big, container=np.array)
            assert np.array_equal(binary.astype(np.float32), ascii_values), (which, fmt)
    assert errors(inst) == []


def run_example(name, *args):
    return subprocess.run([sys.executable, os.path.join(EXAMPLES, name)] + list(args),
                          capture_output=True, text=True, timeout=120)


def test_the_examples_measure_and_print_the_channel_table(station):
    sim, server = station(SIM, KMRD)
    resource = ["--resource", server.resource()] + EXAMPLE_SWEEP
    bg = run_example("measure_dwdm.py", *resource, "--step", "background")
    assert bg.returncode == 0, bg.stderr
    assert "background taken: 20001 points" in bg.stdout
    switch_device(sim, "dwdm")
    dev = run_example("measure_dwdm.py", *resource, "--step", "device", "--save",
                      os.path.join(sim.com_dir, "spectrum.npz"))
    assert dev.returncode == 0, dev.stderr
    rows = [line for line in dev.stdout.splitlines() if line.strip()[:1].isdigit()]
    assert len(rows) == 1 + len(sim.truth()["channels"])  # the points line, then the table
    saved = np.load(os.path.join(sim.com_dir, "spectrum.npz"))
    assert saved["wavelength_nm"].shape == (20001,)

    power = run_example("power_meter.py", "--resource", server.resource(), "1550", "1560")
    assert power.returncode == 0, power.stderr
    readings = [float(line.split()[2]) for line in power.stdout.splitlines()]
    assert len(readings) == 2 and all(-80 < r < 20 for r in readings)
