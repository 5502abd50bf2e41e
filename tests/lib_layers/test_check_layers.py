"""scripts/check_layers.py on trees laid out like the library: each case writes a few
files, runs the check and holds its exit status and the faults it names."""

import os
import subprocess
import sys

import pytest

SCRIPT = os.environ.get("CHECK_LAYERS") or os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "check_layers.py")

CASES = [
    # (name, {path: text}, expected exit status, lines that must be named)
    ("downward includes pass",
     {"slots/slot.cpp": '#include "scan/worker.h"\n#include "link/port.h"\n',
      "scan/worker.h": '#include "protocol/send.h"\n',
      "protocol/send.h": '#include "link/port.h"\n', "link/port.h": ""},
     0, []),
    ("every floor may use the plain facts below the link",
     {"link/port.cpp": '#include "base/profile.h"\n', "base/profile.h": ""},
     0, []),
    ("the plain facts include nothing above them",
     {"base/profile.cpp": '#include "link/port.h"\n', "link/port.h": ""},
     1, ["lumavolib/base/profile.cpp:1: base/ includes \"link/port.h\" from link/"]),
    ("an include up one floor",
     {"protocol/send.h": "// sends\n#include \"scan/settings.h\"\n", "scan/settings.h": ""},
     1, ["lumavolib/protocol/send.h:2: protocol/ includes \"scan/settings.h\" from scan/"]),
    ("the lowest reaching the top",
     {"link/port.cpp": '#include <vector>\n  #  include "slots/table.h"\n',
      "slots/table.h": ""},
     1, ["lumavolib/link/port.cpp:2: link/ includes \"slots/table.h\" from slots/"]),
    ("data reads the calibration, never the other way round",
     {"data/set.cpp": '#include "calibration/doc.h"\n',
      "calibration/doc.cpp": '#include "data/set.h"\n',
      "calibration/doc.h": "", "data/set.h": ""},
     1, ["lumavolib/calibration/doc.cpp:1: calibration/ includes \"data/set.h\" from data/"]),
    ("the status texts gather every layer's, the exports use them",
     {"status/texts.cpp": '#include "scan/scan_texts.h"\n',
      "slots/export.cpp": '#include "status/texts.h"\n',
      "scan/scan_texts.h": "", "status/texts.h": ""},
     0, []),
    ("a name beside the file resolves to its own folder",
     {"scan/plan.cpp": '#include "plan.h"\n', "scan/plan.h": "", "slots/plan.h": ""},
     0, []),
    ("the public header is on the ground floor",
     {"data/set.cpp": '#include "lumavo.h"\n', "include/lumavo.h": '#include "base/codes.h"\n',
      "base/codes.h": ""},
     0, []),
    ("the public header reaches no layer",
     {"include/lumavo.h": '#include "slots/table.h"\n', "slots/table.h": ""},
     1, ["lumavolib/include/lumavo.h:1: include/ includes \"slots/table.h\" from slots/"]),
    ("files outside the library are not the check's business",
     {"link/port.cpp": '#include "comport/com_path.h"\n#include "gone.h"\n'},
     0, []),
    ("a folder without a floor",
     {"extra/helper.cpp": ""},
     1, ["lumavolib/extra/helper.cpp: folder extra has no floor"]),
]


@pytest.mark.parametrize("name,files,status,named", CASES, ids=[c[0] for c in CASES])
def test_check_names_every_upward_include(tmp_path, name, files, status, named):
    root = tmp_path / "lumavolib"
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)
    run = subprocess.run([sys.executable, SCRIPT, str(root)], capture_output=True, text=True,
                         timeout=30)
    assert run.returncode == status, run.stderr
    for line in named:
        assert line in run.stderr
    faults = [l for l in run.stderr.splitlines() if not l.startswith("check_layers:")]
    assert len(faults) == len(named), run.stderr
