#!/usr/bin/python3
"""Runs the same scans through two builds of liblumavo.so and compares every output byte.

    compare_spectra.py --kmrsim PATH OLD_LIBRARY NEW_LIBRARY [--only SUBSTRING]

Each case starts a fresh kmrsim (unpaced, fixed noise seed), so both libraries read the
very same bytes from the wire: the connection's identity block, a device scan with its
spectrum and the channel arrays behind it, an align-mode trace, a power reading and a
logging run; and two modules of different models scanning at once on two slots. Each library runs in a process of its own (two copies of one soname do not
load side by side). Prints one line per case and exits 1 when any array differs.
"""

import argparse
import ctypes
import os
import pickle
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "python"))

MAX_SAMPLES = 20480
PORT_INDEX = 5  # COM6, kmrsim's module port


def sweep(start, stop, speed, points, average=1, step=0):
    return {"start": start, "stop": stop, "speed": speed, "points": points,
            "average": average, "step": step}


NARROW = sweep(1548, 1559, 10, 11001)
FULL = sweep(1520, 1570, 100, 20001)


def cases():
    """The accuracy suite's plans: every model and clock kind, noise off and on, the
    narrow slow and the full fast sweep, fixed step, averaging, both detectors."""
    out = []
    for model in range(6):
        for kind in range(3):
            out.append((f"model{model}-kind{kind}", model, kind, 0, False, NARROW))
    for model in (0, 1):
        for kind in range(3):
            out.append((f"model{model}-kind{kind}-noisy", model, kind, 0, True, NARROW))
            out.append((f"model{model}-kind{kind}-full", model, kind, 0, False, FULL))
            out.append((f"model{model}-kind{kind}-full-noisy", model, kind, 0, True, FULL))
    for model in (2, 3, 5):
        out.append((f"model{model}-kind0-ch2", model, 0, 1, False, NARROW))
        out.append((f"model{model}-kind1-ch2-noisy", model, 1, 1, True, NARROW))
    out += [
        ("model0-kind1-fixed-step", 0, 1, 0, False, sweep(1548, 1559, 50, 11001, step=1)),
        ("model1-kind2-fixed-step", 1, 2, 0, False, sweep(1548, 1559, 100, 11001, step=1)),
        ("model1-kind0-averaged8-noisy", 1, 0, 0, True, sweep(1548, 1559, 10, 11001, 8)),
        ("model1-kind1-span20-noisy", 1, 1, 0, True, sweep(1545, 1565, 20, 20001)),
        ("model0-kind0-short", 0, 0, 0, True, sweep(1530, 1531, 100, 2)),
    ]
    return out


# The accuracy suite's two modules scanning at once on two slots, the first connected first.
TWO_MODULES = [(0, 1, True, NARROW, PORT_INDEX),
               (1, 2, False, sweep(1549, 1558, 10, 9001), 8)]


class Sim:
    """kmrsim in a fresh COM folder, the library pointed at it."""

    def __init__(self, kmrsim, model, kind, noise, plan, port_index=PORT_INDEX):
        self.dir = tempfile.mkdtemp(prefix="lumavo-compare.")
        self.port = f"COM{port_index + 1}"
        args = [kmrsim, "--com-dir", self.dir, "--no-laser", "--device", "dwdm",
                "--noise", "on" if noise else "off", "--seed", "7",
                "--model", str(model), "--clock-kind", str(kind),
                "--sweep-start", str(plan["start"]), "--sweep-stop", str(plan["stop"]),
                "--sweep-speed", str(plan["speed"]), "--module-port", str(port_index + 1)]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 10)
        line = self.proc.stdout.readline() if ready else ""
        if not line.startswith("kmrsim ready:"):
            self.close()
            raise RuntimeError(f"kmrsim did not start: {line!r}")
        os.environ["KMR_COM_DIR"] = self.dir
        fclk = line.split(" fclk ")
        if len(fclk) == 2:
            os.environ["LUMAVO_FCLK_FILE"] = fclk[1].strip()
        else:
            os.environ.pop("LUMAVO_FCLK_FILE", None)

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def wait_done(dll, handle, limit=60.0):
    deadline = time.monotonic() + limit
    while True:
        status = dll.Lumavo_Is_Scan_Done(handle)
        if status != 0 or time.monotonic() > deadline:
            return status
        time.sleep(0.002)


def floats(n):
    return (ctypes.c_float * n)()


def run_case(dll, channel, plan):
    """Every result of one case as (label, bytes) pairs, in call order."""
    out = []
    handle = dll.Lumavo_Initialize_Port(PORT_INDEX)
    out.append(("handle", repr(handle).encode()))
    out.append(("connect", repr(dll.Lumavo_Initialize_Connection(handle)).encode()))
    info = (ctypes.c_ubyte * 150)()
    out.append(("info status", repr(dll.Lumavo_Get_Info(handle, info)).encode()))
    out.append(("info", bytes(info)))

    points = plan["points"]
    started = dll.Lumavo_Start_Scan(handle, plan["start"], plan["stop"], plan["speed"],
                                    plan["average"], points, channel, plan["step"])
    out.append(("scan", repr((started, wait_done(dll, handle) if started == 1 else 0)).encode()))
    wl, values = floats(points), floats(points)
    out.append(("scan data status",
                repr(dll.Lumavo_Get_ScanData(handle, wl, values, points, channel)).encode()))
    out.append(("wavelengths", bytes(wl)))
    out.append(("values", bytes(values)))
    for which in range(3):
        samples, count = floats(MAX_SAMPLES), ctypes.c_int(-1)
        status = dll.Lumavo_Get_CH_Data(handle, samples, which, ctypes.byref(count))
        out.append((f"channel {which}", repr((status, count.value)).encode() + bytes(samples)))

    started = dll.Lumavo_AlignMode_Scan(handle, plan["start"], plan["stop"], plan["speed"],
                                        channel, plan["step"])
    out.append(("align", repr((started, wait_done(dll, handle) if started == 1 else 0)).encode()))
    axis, trace, count = floats(MAX_SAMPLES), floats(MAX_SAMPLES), ctypes.c_int(-1)
    status = dll.Lumavo_Get_AlignMode_Data(handle, axis, trace, ctypes.byref(count), channel)
    out.append(("align data", repr((status, count.value)).encode() + bytes(axis) + bytes(trace)))

    power = ctypes.c_float(0)
    status = dll.Lumavo_Read_PowerMeter(handle, channel, ctypes.byref(power))
    out.append(("power", repr(status).encode() + bytes(power)))
    started = dll.Lumavo_Start_Logging_Data(handle, 50, 5, 0, 3 if channel else 0)
    out.append(("logging", repr((started, wait_done(dll, handle) if started == 1 else 0)).encode()))
    samples, count = floats(MAX_SAMPLES), ctypes.c_int(-1)
    status = dll.Lumavo_Get_CH_Data(handle, samples, 0, ctypes.byref(count))
    out.append(("logged", repr((status, count.value)).encode() + bytes(samples)))
    dll.Lumavo_Release(handle)
    return out


def run_two_modules(dll, kmrsim):
    sims = [Sim(kmrsim, model, kind, noise, plan, port) for model, kind, noise, plan, port
            in TWO_MODULES]
    joined = tempfile.mkdtemp(prefix="lumavo-compare-joined.")
    try:
        for sim in sims:
            os.symlink(os.readlink(os.path.join(sim.dir, sim.port)),
                       os.path.join(joined, sim.port))
        os.environ["KMR_COM_DIR"] = joined
        out = []
        handles = []
        for _, _, _, plan, port in TWO_MODULES:
            handles.append(dll.Lumavo_Initialize_Port(port))
            out.append(("connect", repr(dll.Lumavo_Initialize_Connection(handles[-1])).encode()))
        for handle, (_, _, _, plan, _) in zip(handles, TWO_MODULES):
            out.append(("start", repr(dll.Lumavo_Start_Scan(
                handle, plan["start"], plan["stop"], plan["speed"], plan["average"],
                plan["points"], 0, plan["step"])).encode()))
        for handle, (_, _, _, plan, _) in zip(handles, TWO_MODULES):
            out.append(("scan", repr(wait_done(dll, handle)).encode()))
            wl, values = floats(plan["points"]), floats(plan["points"])
            status = dll.Lumavo_Get_ScanData(handle, wl, values, plan["points"], 0)
            out.append(("spectrum", repr(status).encode() + bytes(wl) + bytes(values)))
        return out
    finally:
        dll.Lumavo_Release_All()
        for sim in sims:
            sim.close()
        shutil.rmtree(joined, ignore_errors=True)


def dump(library, kmrsim, only, path):
    from lumavo import Library
    lib = Library(library, show_messages=False)
    dll = lib._dll
    results = {}
    for name, model, kind, channel, noise, plan in cases():
        if only and only not in name:
            continue
        sim = Sim(kmrsim, model, kind, noise, plan)
        try:
            results[name] = run_case(dll, channel, plan)
        finally:
            dll.Lumavo_Release_All()
            sim.close()
        results[name].append(("boxes", repr([m[1] for m in lib.messages]).encode()))
        lib.messages.clear()
    if not only or only in "two-modules":
        results["two-modules"] = run_two_modules(dll, kmrsim)
        results["two-modules"].append(("boxes", repr([m[1] for m in lib.messages]).encode()))
    lib.close()
    with open(path, "wb") as f:
        pickle.dump(results, f)


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kmrsim", required=True)
    parser.add_argument("--only", default="")
    parser.add_argument("--dump", help=argparse.SUPPRESS)
    parser.add_argument("--out", help=argparse.SUPPRESS)
    parser.add_argument("libraries", nargs="*")
    args = parser.parse_args()
    if args.dump:
        dump(args.dump, args.kmrsim, args.only, args.out)
        return 0
    if len(args.libraries) != 2:
        parser.error("give the old and the new library")

    work = tempfile.mkdtemp(prefix="lumavo-compare-out.")
    try:
        runs = []
        for n, library in enumerate(args.libraries):
            out = os.path.join(work, f"{n}.pickle")
            subprocess.run([sys.executable, os.path.abspath(__file__), "--kmrsim", args.kmrsim,
                            "--only", args.only, "--dump", os.path.abspath(library),
                            "--out", out], check=True)
            with open(out, "rb") as f:
                runs.append(pickle.load(f))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    old, new = runs
    differing = 0
    total_bytes = 0
    for name in old:
        faults = []
        for (label, a), (label_b, b) in zip(old[name], new[name]):
            total_bytes += len(a)
            if label != label_b or a != b:
                at = first_difference(a, b)
                faults.append(f"{label}: differs at byte {at} of {len(a)}/{len(b)}")
        if len(old[name]) != len(new[name]):
            faults.append("a different number of results")
        differing += bool(faults)
        summary = "; ".join(faults) if faults else "identical"
        print(f"{name:34s} {summary}")
    print(f"{len(old) - differing} of {len(old)} cases identical, {total_bytes} bytes compared")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
