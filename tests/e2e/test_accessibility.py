#!/usr/bin/env python3
"""The built program read and driven through AT-SPI, as a screen reader does it, on a private
session bus (dbus-launch) with assistive technology switched on, on Xvfb under openbox.

    test_accessibility.py PROGRAM [unittest arguments, e.g. AccessibilityTest.test_...]
    test_accessibility.py --list      the cases, one "Class.method" a line (CTest registers each)
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest
from pathlib import Path

import test_graylevel
from test_graylevel import (RESULT_FILE, UNPRIVILEGED_ID, MeasuredSessionTestCase,
                            expected_result_file)
from x11session import DEADLINE_SECONDS, wait_for

PROBE = Path(__file__).resolve().parent / "atspi_probe.py"
# python3-pyatspi installs into Debian's own interpreter, which may not be the first on PATH.
PROBE_INTERPRETER = "/usr/bin/python3"
APPLICATION = "graylevel"

EMPTY = "Empty picture"
GRAY = "Gray-level picture, 100 by 100 pixels"
COLOUR = "Colour picture, 100 by 100 pixels, 24 bits per pixel"


class AccessibilityBus:
    """A session bus of its own, started by dbus-launch as the program's user, with AT-SPI
    switched on the way a desktop does it when a screen reader starts (org.a11y.Status)."""

    def __init__(self, prefix, env, probe=PROBE):
        self.prefix = prefix
        self.probe_script = probe
        # Without a display dbus-launch does not tie the bus to it, nor write under $HOME.
        self.env = {key: value for key, value in env.items() if key != "DISPLAY"}
        self.address = None
        self._daemon = None

    def __enter__(self):
        output = subprocess.run(self.prefix + ["dbus-launch"], env=self.env, check=True,
                                capture_output=True, text=True,
                                timeout=DEADLINE_SECONDS).stdout
        values = dict(re.findall(r"^(DBUS_SESSION_BUS_\w+)=(.*)$", output, re.MULTILINE))
        self.address = values["DBUS_SESSION_BUS_ADDRESS"]
        self._daemon = int(values["DBUS_SESSION_BUS_PID"])
        try:
            self.run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                     "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                     "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        # The accessibility bus and its registry follow the session bus when it goes.
        if self._daemon is not None:
            try:
                os.kill(self._daemon, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self._daemon = None
        return False

    def client_env(self):
        # Role names are read as an English desktop speaks them, whatever the tester's language.
        env = {key: value for key, value in self.env.items() if key != "LANGUAGE"}
        return dict(env, DBUS_SESSION_BUS_ADDRESS=self.address, LC_ALL="C.UTF-8")

    def run(self, *command):
        result = subprocess.run(self.prefix + list(command), env=self.client_env(),
                                capture_output=True, text=True, timeout=DEADLINE_SECONDS)
        if result.returncode != 0:
            raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    def probe(self, *arguments):
        return json.loads(self.run(PROBE_INTERPRETER, str(self.probe_script), *arguments))


def on_screen(client, rect):
    return [client.x + rect.x, client.y + rect.y, rect.width, rect.height]


def summary(node):
    """What a screen reader announces of a node and its children: role, name, rectangle and
    description."""
    return (node["role"], node["name"], node["rect"], node["description"],
            [summary(child) for child in node["children"]])


class AccessibilityTest(MeasuredSessionTestCase):
    def start_with_assistive_technology(self, unprivileged=False):
        self.session = self.start_session()
        prefix, env = self.user_environment(self.session, unprivileged)
        probe = PROBE
        if prefix:
            # That user may not reach the source tree.
            probe = self.root / "probe" / PROBE.name
            probe.parent.mkdir()
            shutil.copy2(PROBE, probe)
            probe.parent.chmod(0o755)
        bus = AccessibilityBus(prefix, env, probe)
        bus.__enter__()
        self.addCleanup(bus.__exit__, None, None, None)
        process = self.start_program(self.session, unprivileged=unprivileged,
                                     environment={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        window = self.wait_for_form(self.session, process)
        return bus, process, window

    def frame(self, bus):
        """The application's one frame, once it is there with its controls."""

        def found():
            frames = [node for node in bus.probe("tree", APPLICATION)["children"]
                      if node["role"] == "frame"]
            return frames if len(frames) == 1 and len(frames[0]["children"]) == 3 else None

        return wait_for(found, "the frame and its three controls on the AT-SPI bus")[0]

    def test_the_window_reads_as_a_frame_holding_two_images_and_a_button(self):
        bus, process, window = self.start_with_assistive_technology()
        client = self.session.client_rect(window)
        controls = self.controls(self.session)

        def expected(image_temp):
            return ("frame", "Form1", [client.x, client.y, client.width, client.height], "", [
                ("image", "Image_temp", on_screen(client, controls["Image_temp"]), image_temp,
                 []),
                ("image", "Image1", on_screen(client, controls["Image1"]), COLOUR, []),
                ("push button", "Button1", on_screen(client, controls["Button1"]), "", []),
            ])

        before = self.frame(bus)
        self.assertEqual(summary(before), expected(EMPTY))
        self.assertIn("Press", before["children"][2]["actions"])
        # What Orca speaks for the role is the library's translated name for it, which is the
        # release's own: "push button" on Debian 12, "button" since at-spi2-core 2.56.
        self.assertRegex(before["children"][2]["spoken_role"], r"^(push )?button$")

        self.click_button(self.session, window)
        self.assertResultFile(expected_result_file())
        self.assertEqual(summary(self.frame(bus)), expected(GRAY))
        self.close_and_expect_exit_code_zero(self.session, window, process)

    def test_the_press_action_writes_the_file_and_announces_the_gray_image(self):
        bus, process, window = self.start_with_assistive_technology()
        self.frame(bus)

        announced = bus.probe("press", APPLICATION, "Button1")
        self.assertResultFile(expected_result_file())
        # Only what changed is announced: a screen reader reads out every announcement.
        self.assertEqual(announced, [{"name": "Image_temp", "description": GRAY}])
        # Pressing again converts again: the file is rewritten from the next press.
        self.result.write_bytes(bytes(len(expected_result_file())))
        bus.probe("press", APPLICATION, "Button1")
        self.assertResultFile(expected_result_file())
        self.assertIsNone(process.poll())

    def test_the_error_box_of_a_failed_save_is_read_with_its_text(self):
        old_content = b"the result of an earlier run\n"
        self.result.write_bytes(old_content)
        bus, process, window = self.start_with_assistive_technology(unprivileged=True)
        if os.geteuid() == 0:
            os.chown(self.result, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        self.result.chmod(0o444)

        bus.probe("press", APPLICATION, "Button1")
        box = self.session.wait_for_window(APPLICATION)

        def error_box():
            boxes = [node for node in bus.probe("tree", APPLICATION)["children"]
                     if node["name"] == APPLICATION]
            return boxes[0] if boxes else None

        node = wait_for(error_box, "the error box on the AT-SPI bus")
        self.assertEqual(node["role"], "alert")
        labels = [child["name"] for child in node["children"] if child["role"] == "label"]
        self.assertEqual(labels, [f"Cannot create file {RESULT_FILE}."])
        self.assertEqual(self.result.read_bytes(), old_content)

        self.wait_until_active(self.session, box, "the error box to take the focus")
        self.session.key("Return")
        wait_for(lambda: not self.session.visible_windows(APPLICATION), "the error box to close",
                 seen=self.session.describe_windows)
        self.assertIsNone(process.poll(), "the program ended with the error box")


if __name__ == "__main__":
    sys.exit(test_graylevel.run((AccessibilityTest,), __doc__))
