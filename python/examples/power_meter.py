#!/usr/bin/env python3
"""Read the power meter through kmrd: the laser is tuned to each wavelength first.

    power_meter.py 1530 1550 1565
"""

import argparse
import sys

import pyvisa


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--resource", default="TCPIP::127.0.0.1::5025::SOCKET")
    ap.add_argument("--channel", type=int, default=1)
    ap.add_argument("wavelengths", nargs="*", type=float, default=[1550.0])
    args = ap.parse_args(argv)
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(args.resource, read_termination="\n", write_termination="\n",
                            timeout=30000)
    inst.write(f"*CLS;:SENS:CHAN {args.channel}")
    for nm in args.wavelengths:
        reply = inst.query(f"MEAS:POW? {nm}NM")
        print(f"{nm:9.3f} nm  {float(reply):8.3f} dBm")
    code, text = inst.query("SYST:ERR?").split(",", 1)
    inst.close()
    rm.close()
    if int(code) != 0:
        print(f"error {code} {text}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
