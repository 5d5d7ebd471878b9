#!/usr/bin/env python3
"""The built program on Wayland desktops, with Weston's headless backend as the compositor: beside
an X display (as XWayland gives every mainstream Wayland desktop) it keeps to X, where its window
takes its stored place; with no X display it runs on Wayland itself.

    test_wayland.py PROGRAM [unittest arguments, e.g. WaylandTest.test_...]
    test_wayland.py --list      the cases, one "Class.method" a line (CTest registers each)
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import unittest

import test_graylevel
from test_graylevel import FORM_FRAME, MeasuredSessionTestCase, expected_result_file
from x11session import stop_process, wait_for


class HeadlessWeston:
    """Weston on its headless backend, listening on a socket of its own in <root>/runtime (the
    folder the program gets as XDG_RUNTIME_DIR). Its "proto" log scope records every request
    its clients make, which is how a test sees what a client has put on the screen."""

    SOCKET = "graylevel-wayland"
    # How the log opens a client's request: "client 0x55d0c1a0 rq ", or since Weston 14 with the
    # client's process too, "client 0x55d0c1a0 (PID 4242) rq ".
    REQUEST = r"client {client} (?:\(PID \d+\) )?rq "

    def __init__(self, root):
        self.root = root
        self.runtime = root / "runtime"
        self.log = root / "weston.log"
        self.process = None

    def __enter__(self):
        self.runtime.mkdir(exist_ok=True)
        self.runtime.chmod(0o700)
        env = dict(self.env(), HOME=str(self.root))
        with open(self.root / "weston.out", "wb") as out:
            self.process = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", f"--socket={self.SOCKET}",
                 "--no-config", "--idle-time=0", "--logger-scopes=log,proto",
                 f"--log={self.log}"],
                env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out)

        def listening():
            if self.process.poll() is not None:
                raise RuntimeError(f"weston ended with {self.process.returncode}: " +
                                   self.log.read_text(errors="replace"))
            return (self.runtime / self.SOCKET).exists()

        try:
            wait_for(listening, "weston to listen")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            stop_process(self.process)
        return False

    def env(self):
        """The environment of a client of this compositor on a Wayland-only desktop: no X
        display, and nothing that could make Qt pick another platform."""
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "XAUTHORITY")
               and not key.startswith(("QT_", "WAYLAND_", "XDG_SESSION"))}
        env.update(self.session_variables(), XDG_RUNTIME_DIR=str(self.runtime))
        return env

    def session_variables(self):
        """What a Wayland desktop tells its programs."""
        return {"WAYLAND_DISPLAY": self.SOCKET, "XDG_SESSION_TYPE": "wayland"}

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def toplevel_titles(self):
        """{client: [titles]} of the toplevel windows the compositor's clients have made."""
        titles = {}
        text = self.log.read_text(errors="replace") if self.log.exists() else ""
        for client, title in re.findall(
                self.REQUEST.format(client=r"(\S+)") + r"xdg_toplevel@\d+\.set_title\(\"(.*)\"\)",
                text):
            titles.setdefault(client, []).append(title)
        return titles

    def client_with_window(self, title):
        """The client that made a toplevel with this title and put a picture on a surface."""
        text = self.log.read_text(errors="replace") if self.log.exists() else ""
        for client, titles in self.toplevel_titles().items():
            if title in titles and re.search(
                    self.REQUEST.format(client=re.escape(client)) +
                    r"wl_surface@\d+\.attach\(wl_buffer@", text):
                return client
        return None

    def committed_buffer_sizes(self, client, title):
        """[(width, height)] of each buffer the client attached to the surface of its toplevel
        with this title and committed, oldest first: what the window showed, at which size."""
        text = self.log.read_text(errors="replace") if self.log.exists() else ""
        requests = re.findall(self.REQUEST.format(client=re.escape(client)) +
                              r"(\w+)@(\d+)\.(\w+)\((.*)\)$", text, re.MULTILINE)
        surfaces = {}  # xdg_surface id -> wl_surface id
        toplevels = {}  # xdg_toplevel id -> wl_surface id
        buffers = {}  # wl_buffer id -> (width, height), the latest buffer made with that id
        attached = {}  # wl_surface id -> the size of the buffer attached since the last commit
        sizes = {}  # wl_surface id -> [sizes committed]
        titled = set()
        for interface, number, request, arguments in requests:
            if request == "get_xdg_surface":
                made, surface = re.match(r"new id xdg_surface@(\d+), wl_surface@(\d+)",
                                         arguments).groups()
                surfaces[made] = surface
            elif request == "get_toplevel" and number in surfaces:
                made = re.match(r"new id xdg_toplevel@(\d+)", arguments).group(1)
                toplevels[made] = surfaces[number]
            elif interface == "xdg_toplevel" and request == "set_title":
                if arguments == f'"{title}"' and number in toplevels:
                    titled.add(toplevels[number])
            elif request == "create_buffer":
                made, width, height = re.match(r"new id wl_buffer@(\d+), -?\d+, (\d+), (\d+)",
                                               arguments).groups()
                buffers[made] = (int(width), int(height))
            elif interface == "wl_surface" and request == "attach":
                buffer = re.match(r"wl_buffer@(\d+)", arguments)
                attached[number] = buffers.get(buffer.group(1)) if buffer else None
            elif interface == "wl_surface" and request == "commit" and attached.get(number):
                sizes.setdefault(number, []).append(attached.pop(number))
        return [size for surface in titled for size in sizes.get(surface, [])]


def tools_missing():
    return [tool for tool in ("weston",) if shutil.which(tool) is None]


class WaylandTest(MeasuredSessionTestCase):
    def setUp(self):
        super().setUp()
        missing = tools_missing()
        if missing:
            self.fail("not installed: " + ", ".join(missing) + " (scripts/setup.sh installs them)")

    def start_compositor(self):
        compositor = HeadlessWeston(self.root)
        compositor.__enter__()
        self.addCleanup(compositor.__exit__, None, None, None)
        return compositor

    def wait_for_wayland_window(self, compositor, process):
        def shown():
            if process.poll() is not None:
                self.fail(f"the program ended with {process.returncode}: " +
                          self.program_log.read_text(errors="replace"))
            return compositor.client_with_window("Form1")

        try:
            return wait_for(shown, "a Wayland window \"Form1\" with a picture")
        except TimeoutError as error:
            self.fail(f"{error}; toplevels: {compositor.toplevel_titles()}; program said: " +
                      self.program_log.read_text(errors="replace"))

    def test_wayland_session_beside_an_x_display_keeps_to_x_and_the_stored_place(self):
        compositor = self.start_compositor()
        session = self.start_session()
        process = self.start_program(session, environment=compositor.session_variables())
        window = self.wait_for_form(session, process)
        self.assertEqual(self.eventually(lambda: session.frame_rect(window), FORM_FRAME),
                         FORM_FRAME)
        session.key("space")
        self.assertResultFile(expected_result_file())
        self.assertEqual(compositor.toplevel_titles(), {}, "a window went to Wayland too")
        self.close_and_expect_exit_code_zero(session, window, process)

    def test_without_an_x_display_it_runs_on_wayland_at_the_stored_size_and_stays_up(self):
        compositor = self.start_compositor()
        process = self.start_program(compositor)
        client = self.wait_for_wayland_window(compositor, process)
        # Wayland gives a window no place, but its size is the program's: the picture it hands
        # the compositor covers the stored frame, the decorations Qt draws on it included.
        # Once that picture is committed, the program is in its message loop.
        expected = (FORM_FRAME.width, FORM_FRAME.height)
        sizes = []

        def shown_at_the_stored_size():
            if process.poll() is not None:
                self.fail(f"the program ended with {process.returncode}: " +
                          self.program_log.read_text(errors="replace"))
            sizes[:] = compositor.committed_buffer_sizes(client, "Form1")
            return sizes and sizes[-1] == expected

        try:
            wait_for(shown_at_the_stored_size,
                     f"Form1 to commit a picture of {expected[0]} x {expected[1]}")
        except TimeoutError as error:
            self.fail(f"{error}; the sizes it committed: {sizes}")
        self.assertIsNone(process.poll(), self.program_log.read_text(errors="replace"))

    def test_the_compositor_going_away_ends_it_with_one_line(self):
        compositor = self.start_compositor()
        process = self.start_program(compositor)
        self.wait_for_wayland_window(compositor, process)
        self.take_display_and_expect_one_line(process, compositor.kill, "compositor")


if __name__ == "__main__":
    sys.exit(test_graylevel.run((WaylandTest,), __doc__))
