"""Processes for the tests: kmrsim in a fresh COM folder and kmrd on a free port.

ctest passes the programs' paths in KMRSIM, KMRD and LUMAVO_SO; the tests fail (never
skip) when one is missing, so a broken build cannot pass for a green run."""

import json
import os
import select
import signal
import subprocess
import sys
import tempfile
import time

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))


def program(name):
    path = os.environ.get(name)
    if not path or not os.path.exists(path):
        pytest.fail(f"{name} does not name a built program (got {path!r})")
    return path


def _read_line(proc, prefix, timeout):
    """The first stdout line of proc starting with prefix; fails on exit or time-out."""
    deadline = time.monotonic() + timeout
    buffered = b""
    fd = proc.stdout.fileno()
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            buffered += chunk
            for line in buffered.split(b"\n")[:-1]:
                if line.startswith(prefix.encode()):
                    return line.decode()
        elif proc.poll() is not None:
            break
    raise RuntimeError(f"no {prefix!r} line from {proc.args[0]} (got {buffered[-300:]!r})")


class Sim:
    """kmrsim on COM6 (module) and COM7 (laser) in com_dir."""

    def __init__(self, com_dir, args):
        self.com_dir = com_dir
        self.proc = subprocess.Popen([program("KMRSIM"), "--com-dir", com_dir] + list(args),
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.ready = _read_line(self.proc, "kmrsim ready", 15)

    def truth(self):
        with open(os.path.join(self.com_dir, "kmrsim-truth.json")) as f:
            return json.load(f)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()


class Kmrd:
    """kmrd on a free loopback port; its log goes to a file shown when a test fails."""

    def __init__(self, com_dir, args):
        self.log_path = os.path.join(com_dir, "kmrd.log")
        self.log = open(self.log_path, "wb")
        env = dict(os.environ, KMR_COM_DIR=com_dir)
        self.proc = subprocess.Popen([program("KMRD"), "--port", "0"] + list(args),
                                     stdout=subprocess.PIPE, stderr=self.log, env=env)
        line = _read_line(self.proc, "kmrd listening on", 30)
        self.port = int(line.rsplit(":", 1)[1])

    def resource(self):
        return f"TCPIP::127.0.0.1::{self.port}::SOCKET"

    def log_text(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        """SIGTERM; the exit status (a sanitizer's leak report makes it non-zero)."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.log.close()
        return self.proc.returncode


@pytest.fixture
def com_dir():
    with tempfile.TemporaryDirectory(prefix="kmrd-py-") as d:
        yield d


@pytest.fixture
def station(com_dir):
    """Start kmrsim and kmrd as a test asks: station(sim_args, kmrd_args) -> (sim, kmrd).
    Both are stopped at the end; kmrd must exit cleanly."""
    started = []

    def start(sim_args=(), kmrd_args=("--module", "COM6", "--no-laser")):
        sim = Sim(com_dir, sim_args)
        started.append(sim)
        server = Kmrd(com_dir, kmrd_args)
        started.append(server)
        return sim, server

    yield start
    for p in reversed(started):
        if isinstance(p, Kmrd):
            rc = p.stop()
            assert rc == 0, f"kmrd exited with {rc}:\n{p.log_text()}"
        else:
            p.stop()


@pytest.fixture
def visa():
    import pyvisa
    rm = pyvisa.ResourceManager("@py")
    opened = []

    def open_resource(resource, timeout_ms=30000):
        inst = rm.open_resource(resource, read_termination="\n", write_termination="\n",
                                timeout=timeout_ms)
        opened.append(inst)
        return inst

    yield open_resource
    for inst in opened:
        inst.close()
    rm.close()
