#!/usr/bin/env python3
"""graylevel.exe, the Windows build, under Wine on a real X server (Xvfb) under openbox, used the
way a person uses it: look at the screen, press keys, click, close the window. Wine runs in a
fresh prefix in a temporary folder, made once per run.

    test_graylevel_wine.py PROGRAM [DAMAGED_PROGRAM] [unittest arguments]
    test_graylevel_wine.py --list

DAMAGED_PROGRAM is the same program built with a damaged stored form.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import test_graylevel as common
from test_graylevel import (FORM_FRAME, IMAGE1, IMAGE_TEMP, UNPRIVILEGED_ID, SessionTestCase,
                            expected_flower, expected_gray, expected_result_file)
from x11session import DEADLINE_SECONDS, stop_process, wait_for

# Wine's first start in a new prefix, and any start of a program, take a while on a loaded
# machine.
PREFIX_DEADLINE_SECONDS = 600
START_DEADLINE_SECONDS = 120

WINE_PREFIX = None  # made by setUpModule
DAMAGED_PROGRAM = None  # from the command line


def wine_tool(name):
    """wine64 and wineserver: on PATH, or where Debian's wine64 package keeps them."""
    found = shutil.which(name) or shutil.which(name, path="/usr/lib/wine")
    if found is None:
        raise unittest.SkipTest(f"{name} is not installed (scripts/setup.sh installs wine64)")
    return found


def as_wine_user():
    """Wine runs as an unprivileged user when the tests run as root: Wine keeps a file's
    read-only state in its permissions, which root would write through."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", f"--reuid={UNPRIVILEGED_ID}", f"--regid={UNPRIVILEGED_ID}",
            "--clear-groups"]


def hand_to_wine_user(path):
    if os.geteuid() == 0:
        os.chown(path, UNPRIVILEGED_ID, UNPRIVILEGED_ID)


def wine_env(base):
    env = {key: value for key, value in base.items() if not key.startswith("WINE")}
    # No debug output, and no offer to install Mono or Gecko, which would open windows.
    env.update(WINEPREFIX=str(WINE_PREFIX), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


def end_wine(env):
    """Ends every process of the prefix and waits until its server is gone."""
    subprocess.run(as_wine_user() + [wine_tool("wineserver"), "-k"], env=env,
                   timeout=DEADLINE_SECONDS, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(as_wine_user() + [wine_tool("wineserver"), "-w"], env=env,
                   timeout=DEADLINE_SECONDS)


def setUpModule():
    global WINE_PREFIX
    folder = Path(tempfile.mkdtemp(prefix="graylevel-wine-"))
    unittest.addModuleCleanup(shutil.rmtree, folder, ignore_errors=True)
    hand_to_wine_user(folder)
    WINE_PREFIX = folder / "prefix"
    env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    env = wine_env(dict(env, HOME=str(folder)))
    unittest.addModuleCleanup(end_wine, env)
    subprocess.run(as_wine_user() + [wine_tool("wine64"), "wineboot", "--init"], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                   timeout=PREFIX_DEADLINE_SECONDS)
    subprocess.run(as_wine_user() + [wine_tool("wineserver"), "-w"], env=env,
                   timeout=PREFIX_DEADLINE_SECONDS)


class WineSessionTestCase(SessionTestCase):
    def start_program(self, session, arguments=(), program=None):
        env = wine_env(dict(session.env(), HOME=str(WINE_PREFIX.parent)))
        self.addCleanup(end_wine, env)
        # A copy that Wine's user may read, under the same file name, which the application's
        # title comes from.
        self.root.chmod(0o711)
        source = Path(program or common.PROGRAM)
        copy = self.root / "bin" / source.name
        copy.parent.mkdir(exist_ok=True)
        shutil.copy2(source, copy)
        copy.parent.chmod(0o755)
        hand_to_wine_user(self.workdir)
        self.program_log = self.root / "program.log"
        with open(self.program_log, "wb") as log:
            process = subprocess.Popen(
                as_wine_user() + [wine_tool("wine64"), str(copy), *arguments], cwd=self.workdir,
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        self.addCleanup(stop_process, process)
        return process

    def wait_for_form(self, session, process):
        # Wine's start takes longer than a native one; the rest of the way goes as on Linux.
        try:
            wait_for(lambda: session.visible_windows("Form1"), "Form1",
                     timeout=START_DEADLINE_SECONDS)
        except TimeoutError:
            pass
        return super().wait_for_form(session, process)

    def error_box(self, session, title, deadline=DEADLINE_SECONDS):
        """The message box titled title. The application window that carries the taskbar
        button has the same title; Wine shows it as a 1 x 1 window, which is not the box."""

        def boxes():
            return [window for window in session.visible_windows(title)
                    if session.client_rect(window).width > 1]

        found = wait_for(boxes, f'an error box "{title}"', timeout=deadline)
        self.assertEqual(len(found), 1, f'one error box "{title}"')
        return found[0]

    def assertPlacedAtTheStoredFrame(self, session, window):
        """Wine draws the frame around the client area itself and tells the window manager
        the client rectangle: the stored outer rectangle is the client area grown by equal
        borders on the left, right and bottom and the caption on top."""
        client = self.eventually(lambda: session.client_rect(window), None)
        left = client.x - FORM_FRAME.x
        right = FORM_FRAME.x + FORM_FRAME.width - (client.x + client.width)
        bottom = FORM_FRAME.y + FORM_FRAME.height - (client.y + client.height)
        top = client.y - FORM_FRAME.y
        self.assertTrue(0 < left == right == bottom < top,
                        f"client area {client} inside the frame {FORM_FRAME}")


class ProgramTest(WineSessionTestCase):
    def check_show_convert_close(self, arguments):
        session = self.start_session()
        process = self.start_program(session, arguments)
        window = self.wait_for_form(session, process)
        self.assertPlacedAtTheStoredFrame(session, window)
        self.assertShowsBackground(session, window, IMAGE_TEMP)

        # Button1 has the focus from the start.
        session.key("space")
        self.assertResultFile(expected_result_file())
        self.assertRegion(session, window, IMAGE_TEMP, expected_gray(), "the gray image")
        self.assertRegion(session, window, IMAGE1, expected_flower(), "the photograph, still")

        self.close_and_expect_exit_code_zero(session, window, process)

    def test_return_and_a_mouse_click_write_the_file_again(self):
        session = self.start_session()
        process = self.start_program(session)
        window = self.wait_for_form(session, process)
        expected = expected_result_file()

        session.key("Return")
        self.assertResultFile(expected)

        # What is on disk must come from the next click, not from the one before.
        self.result.write_bytes(bytes(len(expected)))
        self.click_button(session, window)
        self.assertResultFile(expected)
        self.assertRegion(session, window, IMAGE_TEMP, expected_gray(), "the gray image")

        # Escape is no click.
        self.result.write_bytes(bytes(len(expected)))
        session.key("Escape")
        self.assertEqual(self.eventually(self.result.read_bytes, expected), bytes(len(expected)))
        self.close_and_expect_exit_code_zero(session, window, process)

    def test_a_read_only_result_file_shows_the_error_box_and_the_window_goes_on(self):
        old_content = b"the result of an earlier run\n" * 100
        self.result.write_bytes(old_content)
        session = self.start_session()
        process = self.start_program(session)
        hand_to_wine_user(self.result)
        self.result.chmod(0o444)
        window = self.wait_for_form(session, process)

        self.click_button(session, window)
        box = self.error_box(session, "graylevel")
        wait_for(lambda: session.active_window() == box, "the error box to take the focus")
        self.assertEqual(self.result.read_bytes(), old_content)

        # The form is disabled while the box is open: a click on the button (the pointer is
        # still on it) neither writes nor opens a second box.
        subprocess.run(["xdotool", "click", "1"], env=session.env(), check=True,
                       timeout=DEADLINE_SECONDS)
        self.assertEqual(self.error_box(session, "graylevel"), box)

        session.key("Return")
        wait_for(lambda: box not in session.visible_windows("graylevel"), "the error box to close")
        wait_for(lambda: session.active_window() == window, "Form1 to become active again")
        self.assertIsNone(process.poll(), "the program ended with the error box")
        self.assertEqual(self.result.read_bytes(), old_content)

        self.result.chmod(0o644)
        session.key("space")
        self.assertResultFile(expected_result_file())
        self.close_and_expect_exit_code_zero(session, window, process)


# Arguments the program does not take change nothing.
START_ARGUMENTS = {
    "no_arguments": [],
    "extra_arguments": ["extra", "two words", "--flag=1", "", "Image_Test01.bmp"],
}
for _name, _arguments in START_ARGUMENTS.items():
    setattr(ProgramTest, f"test_with_{_name}_shows_the_form_converts_on_space_and_exits_on_close",
            lambda self, arguments=_arguments: self.check_show_convert_close(arguments))


class DamagedStartTest(WineSessionTestCase):
    def test_a_damaged_stored_form_shows_its_box_and_ends_non_zero(self):
        if DAMAGED_PROGRAM is None:
            self.skipTest("no program with a damaged form given")
        session = self.start_session()
        process = self.start_program(session, program=DAMAGED_PROGRAM)
        title = Path(DAMAGED_PROGRAM).stem
        box = self.error_box(session, title, deadline=START_DEADLINE_SECONDS)
        wait_for(lambda: session.active_window() == box, "the error box to take the focus")
        self.assertEqual(session.visible_windows("Form1"), [])
        session.key("Return")
        try:
            process.wait(DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            self.fail("the program still runs after its start failed")
        self.assertNotEqual(process.returncode, 0)


if __name__ == "__main__":
    if len(sys.argv) >= 3 and not sys.argv[2].startswith(("-", "ProgramTest", "DamagedStart")):
        DAMAGED_PROGRAM = os.path.abspath(sys.argv.pop(2))
    sys.exit(common.run((ProgramTest, DamagedStartTest), __doc__))
