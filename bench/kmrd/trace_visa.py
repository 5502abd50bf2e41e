#!/usr/bin/env python3
"""TRAC:DATA? LEV through PyVISA (pyvisa-py) as REAL,32 into numpy: median of 200."""

import argparse
import statistics
import time

import numpy as np
import pyvisa

ap = argparse.ArgumentParser()
ap.add_argument("--resource", required=True)
ap.add_argument("--count", type=int, default=200)
args = ap.parse_args()
rm = pyvisa.ResourceManager("@py")
inst = rm.open_resource(args.resource, read_termination="\n", write_termination="\n",
                        timeout=20000)
inst.write("FORM REAL,32;BORD SWAP")
points = int(inst.query("TRAC:POIN?"))
times = []
for i in range(args.count + 20):
    t = time.perf_counter()
    v = inst.query_binary_values("TRAC:DATA? LEV", datatype="f", is_big_endian=False,
                                 container=np.array)
    if i >= 20:
        times.append((time.perf_counter() - t) * 1000)
    assert len(v) == points
print(f"TRAC:DATA? LEV, {points} points REAL,32, PyVISA: median {statistics.median(times):.3f} ms,"
      f" p99 {sorted(times)[int(0.99 * (len(times) - 1))]:.3f} ms (goal < 10 ms)")
inst.close()
rm.close()
