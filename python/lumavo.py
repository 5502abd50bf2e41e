"""The Lumavo instrument library (liblumavo.so) from Python through ctypes.

Only the plain C names are used, so nothing depends on a C++ compiler's name mangling.
Every export returns a result code (1 success, negative failure); the wrappers here raise
LumavoError with the library's own text (Lumavo_Status_Text) instead.

    lib = Library()                      # liblumavo.so beside this file, the build, or the loader's path
    with lib.open_module("COM6") as m:   # port COM6 = index 5, resolved through KMR_COM_DIR
        print(m.info()["serial_number"])
        wl, level = m.scan(1530, 1565, speed=100, points=2001)
"""

import ctypes
import os
import time

INFO_BYTES = 150

# Codes the library gives (see the README's list); any other negative code is a failure too.
SUCCESS = 1
BAD_HANDLE = -1
SCAN_PARAMETERS = -2
SWEEP_OUT_OF_RANGE = -3
NO_ANSWER = -4
NOT_CONNECTED = -5
STOPPED = -9


class LumavoError(RuntimeError):
    """A failing export: its name, result code and the library's text for the code."""

    def __init__(self, call, code, text):
        super().__init__(f"{call}: {code} {text}")
        self.call = call
        self.code = code
        self.text = text


MESSAGE_HANDLER = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int)

_F = ctypes.POINTER(ctypes.c_float)
_I = ctypes.POINTER(ctypes.c_int)
_U8 = ctypes.POINTER(ctypes.c_ubyte)
_int = ctypes.c_int

# name: (result type, argument types)
_EXPORTS = {
    "Lumavo_Initialize_Lib": (None, [_int]),
    "Lumavo_Get_Lib_Version": (None, [ctypes.c_char_p]),
    "Lumavo_Initialize_Port": (_int, [_int]),
    "Lumavo_Initialize_Connection": (_int, [_int]),
    "Lumavo_Get_Info": (_int, [_int, _U8]),
    "Lumavo_Release": (_int, [_int]),
    "Lumavo_Release_All": (None, []),
    "Lumavo_Start_Scan": (_int, [_int] * 8),
    "Lumavo_Is_Scan_Done": (_int, [_int]),
    "Lumavo_Get_ScanData": (_int, [_int, _F, _F, _int, _int]),
    "Lumavo_AlignMode_Scan": (_int, [_int] * 6),
    "Lumavo_Get_AlignMode_Data": (_int, [_int, _F, _F, _I, _int]),
    "Lumavo_Read_PowerMeter": (_int, [_int, _int, _F]),
    "Lumavo_Stop_Scan": (_int, [_int]),
    "Lumavo_Stop_All": (None, []),
    "Lumavo_Status_Text": (ctypes.c_char_p, [_int]),
    "Lumavo_Set_Message_Handler": (None, [MESSAGE_HANDLER]),
    "Lumavo_TxData": (_int, [_int, _U8, _int, _int]),
    "Lumavo_RxData": (_int, [_int, ctypes.c_char_p, _I]),
    "Lumavo_Is_RxData_Ready": (_int, [_int]),
    "Lumavo_Is_TLS_On": (_int, [_int]),
    "Lumavo_Get_CH_Data": (_int, [_int, _F, _int, _I]),
}


def _default_path():
    here = os.path.dirname(os.path.abspath(__file__))
    for candidate in (os.environ.get("LUMAVO_SO"),
                      os.path.join(here, "liblumavo.so"),
                      os.path.join(here, "..", "build", "bin", "liblumavo.so")):
        if candidate and os.path.exists(candidate):
            return candidate
    return "liblumavo.so"


def port_index(port):
    """'COM6' or 6 (the COM number) -> the library's port index 5."""
    if isinstance(port, str):
        if not port.upper().startswith("COM") or not port[3:].isdigit():
            raise ValueError(f"not a COM port: {port!r}")
        port = int(port[3:])
    if not 1 <= port <= 30:
        raise ValueError(f"ports are COM1..COM30, not COM{port}")
    return port - 1


def decode_info(block):
    """The 150-byte information block as a dict (the layout of lumavo_info.h)."""
    block = bytes(block)
    if len(block) < INFO_BYTES:
        raise ValueError("an information block has 150 bytes")

    def text(at, length):
        return bytes(b for b in block[at:at + length] if b != 0).decode("latin-1")

    def int32(at):
        return int.from_bytes(block[at:at + 4], "big", signed=True)

    return {
        "part_number": text(0, 20),
        "serial_number": text(20, 20),
        "manufacture_date": text(40, 10),
        "firmware_version": text(50, 8),
        "hardware_version": text(58, 12),
        "temperature_c": (block[70] * 256 + block[71]) / 10.0,
        "model_name": text(72, 20),
        "input_channels": block[93],
        "power_range_pm": (int32(94), int32(98)),
        "clock_range_pm": (int32(102), int32(106)),
    }


class Library:
    """liblumavo.so with typed exports. Error boxes go to `messages` instead of stderr."""

    def __init__(self, path=None, show_messages=True):
        self.path = path or _default_path()
        self._dll = ctypes.CDLL(self.path)
        for name, (restype, argtypes) in _EXPORTS.items():
            fn = getattr(self._dll, name, None)
            if fn is None:
                continue  # an older library without this export
            fn.restype = restype
            fn.argtypes = argtypes
        self.messages = []
        # Kept on the object: the library calls it for as long as it is installed.
        self._handler = MESSAGE_HANDLER(self._on_message)
        self._dll.Lumavo_Set_Message_Handler(self._handler)
        self._dll.Lumavo_Initialize_Lib(1 if show_messages else 0)

    def _on_message(self, title, text, icon):
        self.messages.append(((title or b"").decode("utf-8", "replace"),
                              (text or b"").decode("utf-8", "replace"), icon))

    def has(self, name):
        return hasattr(self._dll, name)

    def call(self, name, *args):
        return getattr(self._dll, name)(*args)

    def status_text(self, code):
        if not self.has("Lumavo_Status_Text"):
            return f"library code {code}"
        return self._dll.Lumavo_Status_Text(code).decode("utf-8", "replace")

    def check(self, name, code):
        if code != SUCCESS:
            raise LumavoError(name, code, self.status_text(code))
        return code

    def version(self):
        buf = ctypes.create_string_buffer(9)
        self._dll.Lumavo_Get_Lib_Version(buf)
        return buf.raw[:8].decode("latin-1").rstrip("\0")

    def open_module(self, port, connect=True):
        """A Module on COMn, connected (its calibration read) unless connect=False."""
        handle = self._dll.Lumavo_Initialize_Port(port_index(port))
        if handle < 0:
            raise LumavoError("Lumavo_Initialize_Port", handle, self.status_text(handle))
        module = Module(self, handle)
        if connect:
            try:
                module.connect()
            except LumavoError:
                module.release()
                raise
        return module

    def release_all(self):
        self._dll.Lumavo_Release_All()

    def close(self):
        self._dll.Lumavo_Release_All()
        self._dll.Lumavo_Set_Message_Handler(MESSAGE_HANDLER())


class Module:
    """One open analyzer module (a handle 1001..1010). Use as a context manager."""

    def __init__(self, library, handle):
        self.lib = library
        self.handle = handle

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()

    def connect(self):
        self.lib.check("Lumavo_Initialize_Connection",
                       self.lib.call("Lumavo_Initialize_Connection", self.handle))

    def release(self):
        if self.handle is not None:
            self.lib.call("Lumavo_Release", self.handle)
            self.handle = None

    def info(self):
        raw = (ctypes.c_ubyte * INFO_BYTES)()
        self.lib.check("Lumavo_Get_Info", self.lib.call("Lumavo_Get_Info", self.handle, raw))
        return decode_info(raw)

    def power(self, channel=1):
        """One power-meter reading in dBm on detector channel 1 or 2."""
        value = ctypes.c_float()
        self.lib.check("Lumavo_Read_PowerMeter",
                       self.lib.call("Lumavo_Read_PowerMeter", self.handle, channel - 1,
                                     ctypes.byref(value)))
        return value.value

    def stop(self):
        return self.lib.call("Lumavo_Stop_Scan", self.handle)

    def scan(self, start_nm, stop_nm, speed=100, points=2001, averages=1, channel=1,
             step_mode=0, timeout=60.0, poll=0.01):
        """A device scan: (wavelengths in nm, levels in dBm) as float32 numpy arrays.

        The scan is stopped when it does not finish within `timeout` seconds."""
        import numpy as np
        self.lib.check("Lumavo_Start_Scan",
                       self.lib.call("Lumavo_Start_Scan", self.handle, int(start_nm),
                                     int(stop_nm), int(speed), int(averages), int(points),
                                     channel - 1, step_mode))
        deadline = time.monotonic() + timeout
        while True:
            done = self.lib.call("Lumavo_Is_Scan_Done", self.handle)
            if done == 1:
                break
            if done < 0:
                raise LumavoError("Lumavo_Is_Scan_Done", done, self.lib.status_text(done))
            if time.monotonic() > deadline:
                self.stop()
                raise TimeoutError(f"the scan did not finish within {timeout} s")
            time.sleep(poll)
        wl = np.zeros(points, dtype=np.float32)
        level = np.zeros(points, dtype=np.float32)
        self.lib.check("Lumavo_Get_ScanData",
                       self.lib.call("Lumavo_Get_ScanData", self.handle,
                                     wl.ctypes.data_as(_F), level.ctypes.data_as(_F),
                                     int(points), channel - 1))
        return wl / np.float32(1000.0), level  # the library gives picometres
