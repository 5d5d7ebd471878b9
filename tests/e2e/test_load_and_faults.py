#!/usr/bin/env python3
"""The built program under load and losing its display, on Xvfb under openbox: hundreds of clicks
as fast as the window takes them, and the X server killed under a running program.

    test_load_and_faults.py PROGRAM [unittest arguments, e.g. LoadTest.test_...]
    test_load_and_faults.py --list      the cases, one "Class.method" a line (CTest registers each)
"""

import ctypes
import os
import select
import signal
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

import test_graylevel
from test_graylevel import (RESULT_FILE, MeasuredSessionTestCase, expected_gray,
                            expected_result_file)
from x11session import DEADLINE_SECONDS

CLICKS = 500

IN_OPEN, IN_CLOSE_WRITE = 0x20, 0x08


def xdotool(session, *arguments):
    subprocess.run(["xdotool", *arguments], env=session.env(), check=True, capture_output=True,
                   timeout=DEADLINE_SECONDS)


class FinishedWrites:
    """Counts the times a file in a folder was closed after being opened for writing (inotify).
    Opens are watched too: the kernel merges an event into an identical one still unread, and an
    open between two closes keeps them apart."""

    def __init__(self, folder, name):
        libc = ctypes.CDLL(None, use_errno=True)
        self._fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1 failed")
        if libc.inotify_add_watch(self._fd, bytes(folder), IN_OPEN | IN_CLOSE_WRITE) < 0:
            error = ctypes.get_errno()
            os.close(self._fd)
            raise OSError(error, f"cannot watch {folder}")
        self._name = os.fsencode(name)
        self.count = 0

    def close(self):
        os.close(self._fd)

    def _read(self):
        try:
            data = os.read(self._fd, 65536)
        except BlockingIOError:
            return
        offset = 0
        while offset + 16 <= len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16:offset + 16 + length].rstrip(b"\0")
            if mask & IN_CLOSE_WRITE and name == self._name:
                self.count += 1
            offset += 16 + length

    def wait_until(self, count, timeout=DEADLINE_SECONDS):
        """True once count writes have finished; False if the deadline passes first."""
        deadline = time.monotonic() + timeout
        self._read()
        while self.count < count:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return False
            select.select([self._fd], [], [], remaining)
            self._read()
        return True


class LoadTest(MeasuredSessionTestCase):
    # Each click goes out as soon as the one before has written its file: as fast as the window
    # takes them. Sent all at once instead, a queue of presses and releases builds up behind the
    # handler and Qt's X input now and then merges two of them into one click (a bare
    # QPushButton program loses clicks the same way), which no person's clicking can cause.

    # Each way readies the pointer or the focus and returns how to send one click.

    def press_space(self, session, window):
        # Button1 has the focus from the start.
        return lambda: xdotool(session, "key", "--delay", "4", "space")

    def click_the_button(self, session, window):
        client = session.client_rect(window)
        button = self.controls(session)["Button1"]
        xdotool(session, "mousemove", "--sync", str(client.x + button.x + button.width // 2),
                str(client.y + button.y + button.height // 2))
        return lambda: xdotool(session, "click", "--delay", "0", "1")

    def check_many_clicks(self, way):
        session = self.start_session()
        process = self.start_program(session)
        window = self.wait_for_form(session, process)
        # Whatever is on disk at the end must come from these clicks.
        self.result.write_bytes(b"not the result\n")
        writes = FinishedWrites(self.workdir, RESULT_FILE)
        self.addCleanup(writes.close)

        click = way(self, session, window)
        for number in range(1, CLICKS + 1):
            click()
            if not writes.wait_until(number):
                self.fail(f"click {number} of {CLICKS} did not write {RESULT_FILE}; the program "
                          f"{'runs' if process.poll() is None else 'has ended'}")

        self.assertResultFile(expected_result_file())
        self.assertPicture(session, window, self.controls(session)["Image_temp"],
                           expected_gray(), "the gray image")
        self.assertIsNone(process.poll(), "the program ended under the clicks")
        self.assertEqual(session.visible_windows("graylevel"), [], "an error box is open")
        self.close_and_expect_exit_code_zero(session, window, process)
        self.assertFalse(writes.wait_until(CLICKS + 1, timeout=0), "a click wrote twice")
        self.assertEqual(self.result.read_bytes(), expected_result_file())


for _name, _way in {"space_key": LoadTest.press_space,
                    "mouse": LoadTest.click_the_button}.items():
    setattr(LoadTest, f"test_{CLICKS}_clicks_by_{_name}_each_write_the_file_and_exit_is_clean",
            lambda self, way=_way: self.check_many_clicks(way))


def server_process_id(session):
    """The session's own X server: the Xvfb started with its cookie file."""
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            arguments = (entry / "cmdline").read_bytes().split(b"\0")
        except OSError:
            continue
        if (arguments and os.path.basename(arguments[0]) == b"Xvfb"
                and os.fsencode(session.xauthority) in arguments):
            return int(entry.name)
    raise RuntimeError(f"no Xvfb runs with {session.xauthority}")


class DisplayLossTest(MeasuredSessionTestCase):
    """The display dies under a running program: it ends at once with one line on standard error
    and a non-zero exit code, never by a signal (so never with a core dump), whether it is idle or
    inside the error box's loop."""

    def check_display_killed(self, with_error_box):
        session = self.start_session()
        process = self.start_program(session)
        window = self.wait_for_form(session, process)
        if with_error_box:
            os.symlink("/dev/full", self.result)
            self.click_button(session, window)
            session.wait_for_window("graylevel")

        self.take_display_and_expect_one_line(
            process, lambda: os.kill(server_process_id(session), signal.SIGKILL), "display",
            may_stay=(RESULT_FILE,))
        if with_error_box:
            self.assertTrue(self.result.is_symlink())

    def test_display_killed_while_idle_ends_with_one_line(self):
        self.check_display_killed(with_error_box=False)

    def test_display_killed_with_the_error_box_open_ends_with_one_line(self):
        self.check_display_killed(with_error_box=True)


if __name__ == "__main__":
    sys.exit(test_graylevel.run((LoadTest, DisplayLossTest), __doc__))
