#!/usr/bin/env python3
"""Scan with the library directly (no server): open a module, print its identity, scan,
print a summary.

    KMR_COM_DIR=~/.kmr/com scan_with_ctypes.py --port COM6 --start 1530 --stop 1565
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import lumavo  # noqa: E402


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--library", help="path of liblumavo.so")
    ap.add_argument("--port", default="COM6")
    ap.add_argument("--start", type=int, default=1530)
    ap.add_argument("--stop", type=int, default=1565)
    ap.add_argument("--speed", type=int, default=100)
    ap.add_argument("--points", type=int, default=2001)
    args = ap.parse_args(argv)
    lib = lumavo.Library(args.library, show_messages=False)
    print(f"library {lib.version()}")
    try:
        with lib.open_module(args.port) as module:
            info = module.info()
            print(f"{info['part_number']} S/N {info['serial_number']} "
                  f"({info['model_name']}, {info['input_channels']} inputs)")
            wl, level = module.scan(args.start, args.stop, args.speed, args.points)
            print(f"{len(wl)} points {wl[0]:.3f}..{wl[-1]:.3f} nm, "
                  f"{level.min():.2f}..{level.max():.2f} dBm")
    except lumavo.LumavoError as e:
        print(e, file=sys.stderr)
        return 1
    finally:
        lib.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
