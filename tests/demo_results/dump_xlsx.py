#!/usr/bin/env python3
"""Prints what a test needs to know about a workbook as JSON.

usage: dump_xlsx.py FILE CELL...   (cells like A1, E10000)
"""
import json
import sys

import openpyxl


def main():
    wb = openpyxl.load_workbook(sys.argv[1])
    ws = wb.worksheets[0]
    out = {
        "sheets": wb.sheetnames,
        "max_row": ws.max_row,
        "widths": {c: ws.column_dimensions[c].width for c in "ABCDE"
                   if c in ws.column_dimensions},
        "cells": {},
    }
    for ref in sys.argv[2:]:
        cell = ws[ref]
        out["cells"][ref] = {
            "value": cell.value,
            "format": cell.number_format,
            "font": cell.font.name,
            "size": cell.font.sz,
            "align": cell.alignment.horizontal,
        }
    # The last row that holds a value, for "rows 2..N are filled".
    last = 0
    for row in ws.iter_rows(min_col=1, max_col=2):
        if any(c.value is not None for c in row):
            last = row[0].row
    out["last_value_row"] = last
    json.dump(out, sys.stdout)


main()
