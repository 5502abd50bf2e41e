#!/usr/bin/env python3
"""Measure a device through kmrd with PyVISA: set up the sweep, take a background through a
thru connection, measure the device with the background removed, fetch the spectrum as
binary floats into numpy and print the channel table.

    measure_dwdm.py                       # background, then Enter, then the device
    measure_dwdm.py --step background     # only take the background (thru connected)
    measure_dwdm.py --step device         # only measure, removing the stored background
"""

import argparse
import sys

import numpy as np
import pyvisa


def check_errors(inst):
    """Every queued error, raised as one exception."""
    errors = []
    while True:
        code, text = inst.query("SYST:ERR?").split(",", 1)
        if int(code) == 0:
            break
        errors.append(f"{code} {text}")
    if errors:
        raise RuntimeError("; ".join(errors))


def measure(inst):
    """INIT, then *OPC? answers once the measurement has ended."""
    inst.write("INIT")
    inst.query("*OPC?")
    check_errors(inst)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--resource", default="TCPIP::127.0.0.1::5025::SOCKET")
    ap.add_argument("--start", type=int, default=1545, help="nm")
    ap.add_argument("--stop", type=int, default=1565, help="nm")
    ap.add_argument("--speed", type=int, default=100, help="nm/s")
    ap.add_argument("--points", type=int, default=20001)
    ap.add_argument("--averages", type=int, default=1, help="sweeps averaged")
    ap.add_argument("--level", type=float, default=3.0, help="bandwidth level, dB below the top")
    ap.add_argument("--step", choices=["both", "background", "device"], default="both")
    ap.add_argument("--save", help="write wavelength and level to this .npz file")
    args = ap.parse_args(argv)

    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(args.resource, read_termination="\n", write_termination="\n",
                            timeout=60000)
    print(inst.query("*IDN?"))
    inst.write("*CLS")
    inst.write(f"SENS:FUNC DEV;WAV:STAR {args.start}NM;STOP {args.stop}NM")
    inst.write(f"SENS:SWE:SPE {args.speed};POIN {args.points};"
               f":SENS:AVER:COUN {args.averages};:SENS:CHAN 1")
    inst.write(f"CALC:ANAL:DIR TRAN;LEV {args.level}")
    if inst.query("INST:LAS:CONN?") == "1":
        inst.write("SOUR:POW:STAT ON")  # the station's laser: emission on
    check_errors(inst)

    if args.step in ("both", "background"):
        inst.write("CALC:REF:STAT OFF;TAKE")
        measure(inst)
        print(f"background taken: {inst.query('CALC:REF:POIN?')} points")
        if args.step == "both":
            input("Connect the device, then press Enter ")
    if args.step == "background":
        return 0

    inst.write("CALC:REF:STAT ON")
    measure(inst)
    inst.write("FORM REAL,32;BORD SWAP")
    wl = inst.query_binary_values("TRAC:DATA? WAV", datatype="f", is_big_endian=False,
                                  container=np.array)
    level = inst.query_binary_values("TRAC:DATA? LEV", datatype="f", is_big_endian=False,
                                     container=np.array)
    print(f"{len(wl)} points, {wl[0]:.3f}..{wl[-1]:.3f} nm, "
          f"insertion loss {level.min():.2f}..{level.max():.2f} {inst.query('TRAC:UNIT?')}")
    if args.save:
        np.savez(args.save, wavelength_nm=wl, level=level)

    count = int(inst.query("CALC:CHAN:COUN?"))
    print(f"{'ch':>3} {'centre nm':>11} {'centre THz':>11} {'bw nm':>8} {'level dB':>9}")
    for k in range(1, count + 1):
        centre, thz, bw, lvl = (float(v) for v in inst.query(f"CALC:CHAN:DATA? {k}").split(","))
        print(f"{k:>3} {centre:11.4f} {thz:11.4f} {bw:8.4f} {lvl:9.3f}")
    check_errors(inst)
    inst.close()
    rm.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
