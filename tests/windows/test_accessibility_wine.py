#!/usr/bin/env python3
"""graylevel.exe under Wine read as a Windows screen reader reads it: through MSAA (oleacc),
from a process of its own (msaa_probe.exe, in the same Wine prefix), and through UI Automation's
client, as Narrator does (uia_probe.exe), on Xvfb under openbox.

    test_accessibility_wine.py [--fonts SETUP] [--helper HELPER] [--uia-probe UIA_PROBE]
                               PROGRAM PROBE [unittest arguments]
    test_accessibility_wine.py --list

SETUP and HELPER are as for test_graylevel_wine.py: the prefix's fonts for the form's face and
graylevel_wine_helper.exe, which measures them (by default the one beside PROGRAM). The places
the pictures and the button read with follow from that measure, as the form scales them.
UIA_PROBE is by default $GRAYLEVEL_UIA_PROBE; without either, its case is skipped.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

# The X session and the cases' common ground are the Linux end-to-end tests'.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

import test_graylevel as common  # noqa: E402
import test_graylevel_wine as wine  # noqa: E402
from test_accessibility import COLOUR, EMPTY, GRAY  # noqa: E402
from test_graylevel import expected_result_file  # noqa: E402
from test_graylevel_wine import (  # noqa: E402, F401
    WineSessionTestCase, hand_to_wine_user, setUpModule)
from x11session import wait_for  # noqa: E402

PROBE = None  # from the command line
# Built only by a mingw-w64 whose headers declare UI Automation's client: given on the command
# line, or through GRAYLEVEL_UIA_PROBE by a build of another release.
UIA_PROBE = None
# uia_probe's exit status when the system has no UI Automation client.
NO_UI_AUTOMATION = 3
# UI Automation's control types and live settings.
UIA_BUTTON = 50000
UIA_IMAGE = 50006
UIA_WINDOW = 50032
UIA_PANE = 50033
LIVE_SETTING_POLITE = 1
# Wine starts every program slowly on a loaded machine, the probe included.
PROBE_DEADLINE_SECONDS = 120

# oleacc's role numbers.
ROLE_CLIENT = 0x0A
ROLE_GRAPHIC = 0x28
ROLE_PUSHBUTTON = 0x2B
STATE_FOCUSED = 0x4
STATE_INVISIBLE = 0x8000

GRAY_PICTURE_ANNOUNCED = [
    {"event": event, "child": 1, "name": "Image_temp, " + GRAY, "description": GRAY}
    for event in ("description", "live region")
]


def on_screen(client, rect):
    return [client.x + rect.x, client.y + rect.y, rect.width, rect.height]


def descendants(element):
    for child in element.get("children", []):
        yield child
        yield from descendants(child)


class AccessibilityTest(WineSessionTestCase):
    def start(self):
        self.session = self.start_session()
        process = self.start_program(self.session)
        window = self.wait_for_form(self.session, process)
        return process, window

    def probe_command(self, probe, *arguments):
        # A copy that Wine's user may run, beside the program's.
        copy = self.root / "bin" / Path(probe).name
        if not copy.exists():
            shutil.copy2(probe, copy)
        env = wine.wine_env(dict(self.session.env(), HOME=str(wine.WINE_PREFIX.parent)))
        return (wine.as_wine_user() + [wine.wine_tool("wine64"), str(copy), *arguments], env)

    def run_probe(self, probe, *arguments):
        command, env = self.probe_command(probe, *arguments)
        return subprocess.run(command, env=env, cwd=self.workdir, capture_output=True,
                              timeout=PROBE_DEADLINE_SECONDS)

    def probe(self, *arguments):
        done = self.run_probe(PROBE, *arguments)
        self.assertEqual(done.returncode, 0, f"msaa_probe {' '.join(arguments)}: "
                         + done.stderr.decode(errors="replace"))
        return json.loads(done.stdout)

    def watch_while(self, act, expected):
        """The changes announced while act() runs, as the probe saw them: once the expected
        number of them has come, any that follow shortly after."""
        command, env = self.probe_command(PROBE, "watch", "Form1", str(expected))
        watcher = subprocess.Popen(command, env=env, cwd=self.workdir, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.addCleanup(watcher.stderr.close)
        self.addCleanup(watcher.stdout.close)
        self.addCleanup(common.stop_process, watcher)
        # The probe says "ready" once its event hook is in place; nothing before it counts.
        if watcher.stdout.readline().strip() != b"ready":
            watcher.wait(PROBE_DEADLINE_SECONDS)
            self.fail("msaa_probe watch did not start: " + watcher.stderr.read().decode(
                errors="replace"))
        act()
        output, errors = watcher.communicate(timeout=PROBE_DEADLINE_SECONDS)
        self.assertEqual(watcher.returncode, 0, errors.decode(errors="replace"))
        return json.loads(output)

    def assertReadsAsTwoPicturesAndAButton(self, tree, window, image_temp):
        client = self.session.client_rect(window)
        self.assertEqual((tree["role"], tree["name"], tree["rect"], tree["window_class"]),
                         (ROLE_CLIENT, "Form1",
                          [client.x, client.y, client.width, client.height], "TFormWindow"))
        children = tree["children"]
        self.assertEqual(len(children), 3, children)
        pictures = [(child["id"], child["role"], child["name"], child["rect"],
                     child["description"], child["state"] & STATE_INVISIBLE)
                    for child in children[:2]]
        self.assertEqual(pictures, [
            (1, ROLE_GRAPHIC, "Image_temp, " + image_temp,
             on_screen(client, wine.LAYOUT.image_temp), image_temp, 0),
            (2, ROLE_GRAPHIC, "Image1, " + COLOUR, on_screen(client, wine.LAYOUT.image1), COLOUR,
             0),
        ], wine.LAYOUT)
        # The button is its own window, read through the system's standard objects: Wine's
        # window object answers nearly nothing, and its client object gives every class the
        # client role where Windows says push button, but has the button's name, place and focus.
        button = children[2]
        self.assertEqual(button["window_class"], "Button")
        self.assertEqual((button["client"]["name"], button["client"]["rect"]),
                         ("Button1", on_screen(client, wine.LAYOUT.button1)), wine.LAYOUT)
        self.assertIn(button["client"]["role"], (ROLE_PUSHBUTTON, ROLE_CLIENT))
        self.assertTrue(button["client"]["state"] & STATE_FOCUSED, "Button1 has the focus")

    def test_the_form_reads_as_two_pictures_and_a_button_and_announces_the_gray_picture(self):
        process, window = self.start()
        self.assertReadsAsTwoPicturesAndAButton(self.probe("tree", "Form1"), window, EMPTY)

        announced = self.watch_while(lambda: self.session.key("space"),
                                     len(GRAY_PICTURE_ANNOUNCED))
        self.assertResultFile(expected_result_file())
        # Only what changed is announced, once as a description and once as a live region, which
        # a screen reader reads out with the focus on the button: it reads out every
        # live-region announcement.
        self.assertEqual(announced, GRAY_PICTURE_ANNOUNCED)
        self.assertReadsAsTwoPicturesAndAButton(self.probe("tree", "Form1"), window, GRAY)

        # A click again shows the same picture, and says so again.
        self.result.write_bytes(bytes(len(expected_result_file())))
        announced = self.watch_while(lambda: self.click_button(self.session, window),
                                     len(GRAY_PICTURE_ANNOUNCED))
        self.assertResultFile(expected_result_file())
        self.assertEqual(announced, GRAY_PICTURE_ANNOUNCED)
        self.close_and_expect_exit_code_zero(self.session, window, process)

    def read_through_ui_automation(self):
        done = self.run_probe(UIA_PROBE, "Form1")
        if done.returncode == NO_UI_AUTOMATION:
            self.skipTest("this Wine has no UI Automation client: uia_probe: "
                          + done.stderr.decode(errors="replace").strip())
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        return json.loads(done.stdout)

    def assertReadsThroughUiAutomation(self, found, window, image_temp):
        client = self.session.client_rect(window)
        form = found["form"]
        self.assertEqual((form["name"], form["control_type"]), ("Form1", UIA_WINDOW))
        # Windows' proxy may put the frame's parts beside the client area's: the pictures are
        # found among all the elements under the form.
        pictures = [element for element in descendants(form)
                    if element["control_type"] == UIA_IMAGE]
        self.assertEqual([(picture["name"], picture["rect"]) for picture in pictures], [
            ("Image_temp, " + image_temp, on_screen(client, wine.LAYOUT.image_temp)),
            ("Image1, " + COLOUR, on_screen(client, wine.LAYOUT.image1)),
        ], wine.LAYOUT)
        # Windows' proxy reads the live setting from the annotation the program sets; Wine's
        # annotation service takes none, and its client then gives none.
        for picture in pictures:
            self.assertIn(picture["live_setting"], (LIVE_SETTING_POLITE, None), picture)
        # The button, read from its own window: a button on Windows, a pane under Wine, whose
        # standard client object gives every class the client role.
        (button,) = found["child_windows"]
        self.assertEqual((button["name"], button["rect"]),
                         ("Button1", on_screen(client, wine.LAYOUT.button1)), wine.LAYOUT)
        self.assertIn(button["control_type"], (UIA_BUTTON, UIA_PANE))

    def test_a_ui_automation_client_reads_the_pictures_and_the_new_name_after_a_press(self):
        if UIA_PROBE is None:
            self.skipTest("no uia_probe.exe: this mingw-w64's headers do not declare UI "
                          "Automation's client (GRAYLEVEL_UIA_PROBE may name one built elsewhere)")
        process, window = self.start()
        self.assertReadsThroughUiAutomation(self.read_through_ui_automation(), window, EMPTY)
        # A live-region change makes Narrator read the image's Name, which now says what it
        # shows. (Wine 10's client turns no live-region or name change into an event of its
        # own; the MSAA case hears both.)
        self.session.key("space")
        self.assertResultFile(expected_result_file())
        self.assertReadsThroughUiAutomation(self.read_through_ui_automation(), window, GRAY)
        self.close_and_expect_exit_code_zero(self.session, window, process)

if __name__ == "__main__":
    if sys.argv[1:2] != ["--list"]:
        parser = argparse.ArgumentParser(usage=__doc__)
        parser.add_argument("--fonts", choices=("machine", "substitute"), default="machine")
        parser.add_argument("--helper")
        parser.add_argument("--uia-probe", default=os.environ.get("GRAYLEVEL_UIA_PROBE"))
        options, sys.argv[1:] = parser.parse_known_args()
        UIA_PROBE = str(Path(options.uia_probe).resolve()) if options.uia_probe else None
        wine.FONT_SETUP = options.fonts
        wine.HELPER = str(Path(options.helper).resolve()) if options.helper else None
    if len(sys.argv) >= 3 and not sys.argv[2].startswith(("-", "AccessibilityTest")):
        PROBE = str(Path(sys.argv.pop(2)).resolve())
    sys.exit(common.run((AccessibilityTest,), __doc__))
