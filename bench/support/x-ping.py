#!/usr/bin/env python3
"""How long an X window takes to answer, over a stretch of time: sends the window manager's
ping (_NET_WM_PING) to the window, waits for its answer, and again every few milliseconds.
A Qt window answers the ping from its GUI thread's event loop, so the time an answer takes is
the time that thread was busy with something else.

    x-ping.py WINDOW PID SECONDS [first-ping-file]

WINDOW is the window's id (as xdotool prints it), PID the process that owns it; the answer
times are read for SECONDS. Prints one line:

    pings N longest MS cpu MS busiest MS p99 MS median MS over50 N

the times in milliseconds: the longest answer and how much of it the process's main (GUI)
thread spent on a processor (the rest it waited, for a processor on a loaded machine or for
a lock); busiest, the most processor time that thread spent within one answer, which the
machine's load hardly changes; over50, the answers that took longer than 50 ms. With first-ping-file, that file is written
once the first answer came, so a caller can start what it measures only then. With
X_PING_SLOW set to a file, each answer over 50 ms is written there as a line "SENT MS", SENT on
the monotonic clock in seconds (perf record -k CLOCK_MONOTONIC samples on the same clock), to
find what the thread was doing meanwhile. Needs only the
X client library libxcb (which every Qt program on X loads), reached through ctypes.
"""

import ctypes
import ctypes.util
import os
import select
import struct
import sys
import time

XCB_CLIENT_MESSAGE = 33
XCB_CW_EVENT_MASK = 2048
XCB_EVENT_MASK_STRUCTURE_NOTIFY = 0x20000
XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY = 0x80000


class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


def load():
    xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_setup.restype = ctypes.c_void_p
    xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
    xcb.xcb_setup_roots_iterator.restype = ScreenIterator
    xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
    xcb.xcb_intern_atom.restype = Cookie
    xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16,
                                    ctypes.c_char_p]
    xcb.xcb_intern_atom_reply.restype = ctypes.c_void_p
    xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
    xcb.xcb_change_window_attributes.restype = Cookie
    xcb.xcb_change_window_attributes.argtypes = [ctypes.c_void_p, ctypes.c_uint32,
                                                 ctypes.c_uint32, ctypes.c_void_p]
    xcb.xcb_send_event.restype = Cookie
    xcb.xcb_send_event.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
                                   ctypes.c_uint32, ctypes.c_char_p]
    xcb.xcb_flush.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_file_descriptor.argtypes = [ctypes.c_void_p]
    xcb.xcb_poll_for_event.restype = ctypes.c_void_p
    xcb.xcb_poll_for_event.argtypes = [ctypes.c_void_p]
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    return xcb, libc


def atom(xcb, conn, name):
    reply = xcb.xcb_intern_atom_reply(conn, xcb.xcb_intern_atom(conn, 0, len(name), name), None)
    if not reply:
        sys.exit(f"no atom {name!r}")
    value = struct.unpack_from("<I", ctypes.string_at(reply, 12), 8)[0]
    ctypes.CDLL(None).free(ctypes.c_void_p(reply))
    return value


def on_cpu_ns(pid):
    """The nanoseconds the process's main thread has run so far (0 when it can't be read)."""
    try:
        with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 0


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    window = int(sys.argv[1], 0)
    pid = int(sys.argv[2])
    seconds = float(sys.argv[3])
    ready_file = sys.argv[4] if len(sys.argv) > 4 else None
    xcb, libc = load()
    conn = xcb.xcb_connect(None, None)
    if not conn or xcb.xcb_connection_has_error(conn):
        sys.exit("no X display")
    root = struct.unpack_from(
        "<I", ctypes.string_at(xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(conn)).data, 4))[0]
    protocols = atom(xcb, conn, b"WM_PROTOCOLS")
    ping = atom(xcb, conn, b"_NET_WM_PING")
    # The answer goes to the root window, to whoever listens for its structure's changes.
    mask = ctypes.c_uint32(XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)
    xcb.xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, ctypes.byref(mask))
    xcb.xcb_flush(conn)
    fd = xcb.xcb_get_file_descriptor(conn)

    slow_log = open(os.environ["X_PING_SLOW"], "w") if os.environ.get("X_PING_SLOW") else None
    times = []
    cpu = []
    stamp = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        stamp += 1
        event = struct.pack("<BBHII5I", XCB_CLIENT_MESSAGE, 32, 0, window, protocols, ping,
                            stamp, window, 0, 0)
        sent = time.monotonic()
        ran = on_cpu_ns(pid)
        xcb.xcb_send_event(conn, 0, window, 0, event)
        xcb.xcb_flush(conn)
        answered = None
        # Waits as long as it takes (a window that never answers ends the run at its end).
        while answered is None and time.monotonic() < end + 60:
            pointer = xcb.xcb_poll_for_event(conn)
            if not pointer:
                select.select([fd], [], [], 0.5)
                continue
            raw = ctypes.string_at(pointer, 32)
            libc.free(ctypes.c_void_p(pointer))
            kind, _, _, _, message = struct.unpack_from("<BBHII", raw)
            if kind & 0x7F != XCB_CLIENT_MESSAGE or message != protocols:
                continue
            what, when = struct.unpack_from("<II", raw, 12)
            if what == ping and when == stamp:
                answered = time.monotonic()
        if answered is None:
            print("no answer")
            return
        times.append((answered - sent) * 1000)
        cpu.append((on_cpu_ns(pid) - ran) / 1e6)
        if slow_log and times[-1] > 50:
            slow_log.write(f"{sent:.6f} {times[-1]:.0f} {cpu[-1]:.0f}\n")
        if ready_file and len(times) == 1:
            open(ready_file, "w").close()
        time.sleep(0.005)
    if not times:
        print("no answer")
        return
    longest = max(range(len(times)), key=lambda i: times[i])
    busiest = max(cpu)
    ordered = sorted(times)
    p99 = ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))]
    print(f"pings {len(times)} longest {times[longest]:.0f} cpu {cpu[longest]:.0f} "
          f"busiest {busiest:.0f} p99 {p99:.0f} median {ordered[len(ordered) // 2]:.1f} "
          f"over50 {sum(t > 50 for t in times)}")


if __name__ == "__main__":
    main()
