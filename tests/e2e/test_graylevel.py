#!/usr/bin/env python3
"""The built program on a real X server (Xvfb) under a real window manager (openbox), used the
way a person uses it: look at the screen, press keys, click, close the window.

    test_graylevel.py PROGRAM [unittest arguments, e.g. ProgramTest.test_...]
    test_graylevel.py --list      the cases, one "Class.method" a line (CTest registers each)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import form_layout
from x11session import (DEADLINE_SECONDS, SCREEN_HEIGHT, SCREEN_WIDTH, Rect, XSession,
                        describe_process, stop_process, tools_missing, wait_for)

SOURCE_PICTURE = Path(__file__).resolve().parents[2] / "resources" / "flower-100x100.bmp"
RESULT_FILE_HEADER = Path(__file__).resolve().parents[1] / "support" / "result_file_header.txt"
RESULT_FILE = "Image_Test01.bmp"

# The stored form: the frame on screen, the controls in client coordinates. The frame stays
# where it is stored; the controls go there only where the form's font measures as it did where
# the form was designed (MeasuredSessionTestCase.controls).
FORM_FRAME = Rect(192, 114, 783, 540)
IMAGE_TEMP = Rect(8, 8, 100, 100)
IMAGE1 = Rect(8, 168, 100, 100)
BUTTON1 = Rect(272, 184, 75, 25)
STORED_CONTROLS = {"Image_temp": IMAGE_TEMP, "Image1": IMAGE1, "Button1": BUTTON1}
# A client point no control covers: the form's own background.
BACKGROUND_PROBE = (400, 400)

UNPRIVILEGED_ID = 65534

# The program's one line when its display goes away (platform/qt/QtDriver.cpp), and its exit code.
LOST_DISPLAY_LINE = "graylevel: lost the connection to the display"
NO_DISPLAY_EXIT_CODE = 2

# A machine whose only fonts are URW's (fonts-urw-base35): the form's font falls to its Helvetica
# clone, where "0" measures 11 pixels, not the 13 the form was designed with.
OTHER_FONTS = Path("/usr/share/fonts/opentype/urw-base35")
FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>{fonts}</dir><cachedir>{cache}</cachedir></fontconfig>
"""

PROGRAM = None  # set from the command line


def read_source_picture():
    """The photograph's pixel bytes as stored (rows bottom first, blue-green-red)."""
    data = SOURCE_PICTURE.read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if (data[:2], offset, width, height, bits) != (b"BM", 54, 100, 100, 24):
        raise ValueError(f"{SOURCE_PICTURE} is not the 100 x 100 24-bit picture expected")
    if len(data) < offset + 300 * height:
        raise ValueError(f"{SOURCE_PICTURE} is cut short")
    return data[offset:offset + 300 * height]


SOURCE_PIXELS = read_source_picture()


def stored_source_row(k):
    return SOURCE_PIXELS[300 * k:300 * (k + 1)]


def expected_flower():
    """Rows top first, as the screen shows them: stored row 99 is the top one."""
    return [[(row[3 * c + 2], row[3 * c + 1], row[3 * c]) for c in range(100)]
            for row in map(stored_source_row, reversed(range(100)))]


def expected_gray():
    return [[(row[3 * c],) * 3 for c in range(100)]
            for row in map(stored_source_row, reversed(range(100)))]


def expected_result_file():
    """The header as tests/support/result_file_header.txt lists it, which the C++ tests read too,
    then the 256 grays and each stored row's blue bytes."""
    header = b""
    for line in RESULT_FILE_HEADER.read_text().splitlines():
        if line and not line.startswith("#"):
            _, size, value = line.split()
            header += int(value).to_bytes(int(size), "little")
    colour_table = b"".join(bytes((i, i, i, 0)) for i in range(256))
    pixels = b"".join(stored_source_row(k)[0::3] for k in range(100))
    return header + colour_table + pixels


def describe_region_difference(actual, expected):
    differing = [(c, r) for r, (got_row, want_row) in enumerate(zip(actual, expected))
                 for c, (got, want) in enumerate(zip(got_row, want_row)) if got != want]
    if not differing:
        return "they match"
    c, r = differing[0]
    return (f"{len(differing)} of {len(expected) * len(expected[0])} pixels differ; first at "
            f"({c}, {r}): {actual[r][c]} where {expected[r][c]} was expected")


def describe_file_difference(path, expected):
    if not path.exists():
        return f"{path.name} does not exist"
    actual = path.read_bytes()
    if len(actual) != len(expected):
        return f"{path.name} has {len(actual)} bytes, not {len(expected)}"
    first = next(i for i, (a, b) in enumerate(zip(actual, expected)) if a != b)
    return f"{path.name} differs first at offset {first}: {actual[first]} for {expected[first]}"


class SessionTestCase(unittest.TestCase):
    """A fresh temporary folder (the program's working directory is work/ inside it) and, on
    request, a fresh display with the program on it."""

    def setUp(self):
        missing = tools_missing()
        if missing:
            self.fail("not installed: " + ", ".join(missing) + " (scripts/setup.sh installs them)")
        self.root = Path(tempfile.mkdtemp(prefix="graylevel-e2e-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.workdir = self.root / "work"
        self.workdir.mkdir()
        self.result = self.workdir / RESULT_FILE

    def start_session(self):
        session = XSession(self.root)
        session.__enter__()
        self.addCleanup(session.__exit__, None, None, None)
        return session

    def user_environment(self, session, unprivileged=False):
        """(command prefix, environment) for a process in work/, as the unprivileged user when
        asked and able (as root); the user-specific folders Qt and fontconfig want are made
        inside the test's folder."""
        prefix, owner = [], None
        if unprivileged and os.geteuid() == 0:
            self.root.chmod(0o711)
            owner = UNPRIVILEGED_ID
            prefix = ["setpriv", f"--reuid={owner}", f"--regid={owner}", "--clear-groups"]
        home = self.root / "home"
        runtime = self.root / "runtime"
        for folder in (home, runtime, self.workdir):
            folder.mkdir(exist_ok=True)
            if owner is not None:
                os.chown(folder, owner, owner)
        runtime.chmod(0o700)
        env = dict(session.env(), HOME=str(home), XDG_RUNTIME_DIR=str(runtime),
                   XDG_CACHE_HOME=str(home / ".cache"), XDG_CONFIG_HOME=str(home / ".config"))
        return prefix, env

    def start_program(self, session, arguments=(), unprivileged=False, environment=None):
        """Starts the program in work/ as user_environment says. session is what the program
        shows its window on (anything with env()); environment adds to or overrides its
        variables."""
        prefix, env = self.user_environment(session, unprivileged)
        env.update(environment or {})
        program = PROGRAM
        if prefix:
            # That user may not reach the build tree; a copy keeps the program's file name,
            # which the application's title comes from.
            copy = self.root / "bin" / Path(PROGRAM).name
            copy.parent.mkdir()
            shutil.copy2(PROGRAM, copy)
            copy.parent.chmod(0o755)
            program = str(copy)
        self.program_log = self.root / "program.log"
        with open(self.program_log, "wb") as log:
            process = subprocess.Popen(prefix + [program, *arguments], cwd=self.workdir,
                                       env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=log)
        self.addCleanup(stop_process, process)
        return process

    def wait_for_form(self, session, process):
        """The main window, placed, painted and active."""
        try:
            window = session.wait_for_window("Form1")
        except TimeoutError as error:
            log = self.program_log.read_text(errors="replace")
            self.fail(f"{error}; {describe_process(process)}; the program said: {log!r}")
        self.assertPhotograph(session, window)
        self.wait_until_active(session, window, "Form1 to become active")
        return window

    def controls(self, session):
        """{name: Rect} of the form's controls in client coordinates on session's display."""
        return STORED_CONTROLS

    def windows_seen(self, session):
        """The windows on the display, for a failure's message."""
        return session.describe_windows()

    def wait_until_active(self, session, window, what):
        wait_for(lambda: session.active_window() == window, f"{what} ({window:#x})",
                 seen=lambda: self.windows_seen(session))

    def eventually(self, measure, expected):
        """measure()'s value once it equals expected, or its last value when the deadline
        comes first: the window is placed, painted and its file written asynchronously."""
        last = []

        def settled():
            last[:] = [measure()]
            return last[0] == expected

        try:
            wait_for(settled, "a value")
        except TimeoutError:
            pass
        return last[0]

    def assertRegion(self, session, window, rect, expected, what):
        """The client rectangle rect shows expected (rows top first), now or soon."""

        def shown():
            client = session.client_rect(window)
            return session.screenshot().region(
                Rect(client.x + rect.x, client.y + rect.y, rect.width, rect.height))

        actual = self.eventually(shown, expected)
        if actual != expected:
            self.fail(f"{what} at {rect}: " + describe_region_difference(actual, expected))

    def assertPicture(self, session, window, box, expected, what):
        """The image box shows the picture expected (rows top first) from its top left corner,
        cut to the box where the box is smaller."""
        rect = Rect(box.x, box.y, min(box.width, len(expected[0])), min(box.height, len(expected)))
        self.assertRegion(session, window, rect,
                          [row[:rect.width] for row in expected[:rect.height]], what)

    def assertPhotograph(self, session, window, what="the photograph"):
        self.assertPicture(session, window, self.controls(session)["Image1"], expected_flower(),
                           what)

    def assertGrayImage(self, session, window):
        self.assertPicture(session, window, self.controls(session)["Image_temp"],
                           expected_gray(), "the gray image")

    def assertShowsBackground(self, session, window, rect):
        client = session.client_rect(window)
        shot = session.screenshot()
        background = shot.pixel(client.x + BACKGROUND_PROBE[0], client.y + BACKGROUND_PROBE[1])
        actual = shot.region(Rect(client.x + rect.x, client.y + rect.y, rect.width, rect.height))
        expected = [[background] * rect.width for _ in range(rect.height)]
        self.assertTrue(actual == expected, f"the form background {background} at {rect}: " +
                        describe_region_difference(actual, expected))

    def assertResultFile(self, expected):
        actual = self.eventually(
            lambda: self.result.read_bytes() if self.result.exists() else None, expected)
        if actual != expected:
            self.fail(describe_file_difference(self.result, expected))

    def click_button(self, session, window):
        client = session.client_rect(window)
        button = self.controls(session)["Button1"]
        session.click(client.x + button.x + button.width // 2,
                      client.y + button.y + button.height // 2)

    def close_and_expect_exit_code_zero(self, session, window, process):
        self.wait_until_active(session, window, "Form1 to be active before Alt+F4")
        session.window_manager_caught_up()
        session.key("alt+F4")
        try:
            process.wait(DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            self.fail(f"the program still runs {DEADLINE_SECONDS:.0f} s after Alt+F4 on its "
                      f"window; {describe_process(process)}; {session.describe_windows()}")
        self.assertEqual(process.returncode, 0, self.program_log.read_text(errors="replace"))

    def take_display_and_expect_one_line(self, process, take_display, display, may_stay=()):
        """take_display() ends the display (display names it) under the running program: the
        program ends at once with one line on standard error and NO_DISPLAY_EXIT_CODE, never by a
        signal, and leaves nothing in its folder (a core file, say) but the names in may_stay."""
        output_before = self.program_log.stat().st_size
        take_display()
        try:
            process.wait(DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            self.fail(f"the program still runs after its {display} was killed")
        log = self.program_log.read_bytes()
        self.assertEqual(process.returncode, NO_DISPLAY_EXIT_CODE, log.decode(errors="replace"))
        self.assertEqual(log[output_before:].decode(errors="replace").splitlines(),
                         [LOST_DISPLAY_LINE])
        self.assertEqual([p.name for p in self.workdir.iterdir() if p.name not in may_stay], [],
                         "the program left something (a core file?) in its folder")


class MeasuredSessionTestCase(SessionTestCase):
    """For the program built here: the controls where the layer puts them on the display, from
    the stored form and what the layer measures there (form_layout)."""

    # What the test gives the program on top of the session's environment; the measurement
    # gets it too.
    program_environment = {}

    def controls(self, session):
        if getattr(self, "_controls", None) is None:
            self._controls = form_layout.controls_on(
                dict(session.env(), **self.program_environment))
        return self._controls


class ShowConvertClose:
    """The program's main path, the same on every system it runs on: the form comes up with the
    photograph, Space and Enter on the focused button and a click on it write the exact file,
    a file that cannot be written brings an error box and the form goes on, Alt+F4 ends it
    with exit code 0. Mixed into a system's SessionTestCase, whose start_program,
    wait_for_form and controls say how that system starts and shows it; assertFramePlaced,
    title_properties and the error box's hooks are what each system can tell about its
    windows."""

    # The window's title, as the window manager reads it.
    title_properties = ("WM_NAME", "_NET_WM_NAME")
    # What the test gives the program on top of the session's environment.
    program_environment = {}

    def assertFramePlaced(self, session, window):
        """The frame on the screen where the stored form puts it."""
        raise NotImplementedError

    def check_show_convert_close(self, arguments):
        session = self.start_session()
        process = self.start_program(session, arguments, environment=self.program_environment)
        window = self.wait_for_form(session, process)
        for title_property in self.title_properties:
            self.assertEqual(session.property_text(window, title_property), '"Form1"')
        self.assertFramePlaced(session, window)
        self.assertShowsBackground(session, window, self.controls(session)["Image_temp"])

        # Button1 has the focus from the start.
        session.key("space")
        self.assertResultFile(expected_result_file())
        self.assertGrayImage(session, window)
        self.assertPhotograph(session, window, "the photograph, still")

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
        self.assertGrayImage(session, window)
        self.assertIsNone(process.poll())
        self.after_return_and_click(session, window, process)

    def after_return_and_click(self, session, window, process):
        """What a system checks further once Enter and a click have written the file."""

    def test_a_read_only_result_file_shows_the_error_box_and_the_window_goes_on(self):
        old_content = b"the result of an earlier run\n" * 100
        self.result.write_bytes(old_content)
        session = self.start_session()
        process = self.start_program_owning_result(session)
        self.result.chmod(0o444)
        old_mtime = self.result.stat().st_mtime_ns
        window = self.wait_for_form(session, process)

        self.click_button(session, window)
        box = self.wait_for_error_box(session, window)
        self.wait_until_active(session, box, "the error box to take the focus")
        self.assertEqual(self.result.read_bytes(), old_content)
        self.assertEqual(self.result.stat().st_mtime_ns, old_mtime)
        self.check_the_open_error_box(session, window, box)

        session.key("Return")
        wait_for(lambda: self.error_box_closed(session, box), "the error box to close",
                 seen=lambda: self.windows_seen(session))
        self.wait_until_active(session, window, "Form1 to become active again")
        self.assertIsNone(process.poll(), "the program ended with the error box")
        self.assertEqual(self.result.read_bytes(), old_content)
        self.check_after_the_error_box(session, window)

        # The focus is back on the button, and the button clicks again.
        self.result.chmod(0o644)
        session.key("space")
        expected = expected_result_file()
        self.assertResultFile(expected)
        self.result.write_bytes(bytes(len(expected)))
        # Not at the button's centre, where the pointer still is from the first click: a move
        # to where the pointer already is never reports that it is done.
        client = session.client_rect(window)
        button = self.controls(session)["Button1"]
        session.click(client.x + button.x + button.width // 4,
                      client.y + button.y + button.height // 2)
        self.assertResultFile(expected)
        self.close_and_expect_exit_code_zero(session, window, process)

    def start_program_owning_result(self, session):
        """Starts the program as the user who owns the result file in work/."""
        raise NotImplementedError

    def wait_for_error_box(self, session, window):
        """The box that says the result file cannot be written."""
        raise NotImplementedError

    def check_the_open_error_box(self, session, window, box):
        """What a system checks further while the error box is open."""

    def error_box_closed(self, session, box):
        """Whether the error box has gone from the screen."""
        raise NotImplementedError

    def check_after_the_error_box(self, session, window):
        """What a system checks further once the error box has gone."""


# Arguments the program does not take change nothing, on every system.
START_ARGUMENTS = {
    "no_arguments": [],
    "extra_arguments": ["extra", "two words", "--flag=1", "", "Image_Test01.bmp"],
}
for _name, _arguments in START_ARGUMENTS.items():
    _test = (lambda self, arguments=_arguments: self.check_show_convert_close(arguments))
    # The program's main path: the one case a run with time for no more takes (main_path_names).
    _test.main_path = _name == "no_arguments"
    setattr(ShowConvertClose,
            f"test_with_{_name}_shows_the_form_converts_on_space_and_exits_on_close", _test)


def main_path_names(cases):
    """The cases marked as the program's main path, named as unittest's command line names them."""
    loader = unittest.TestLoader()
    return [f"{case.__name__}.{method}" for case in cases
            for method in loader.getTestCaseNames(case)
            if getattr(getattr(case, method), "main_path", False)]


class ProgramTest(ShowConvertClose, MeasuredSessionTestCase):
    def assertFramePlaced(self, session, window):
        # Where the window manager put the frame, measured twice: the frame window itself,
        # and the client rectangle grown by the extents the manager announces.
        self.assertEqual(self.eventually(lambda: session.frame_rect(window), FORM_FRAME),
                         FORM_FRAME)
        left, right, top, bottom = session.frame_extents(window)
        client = session.client_rect(window)
        self.assertEqual(Rect(client.x - left, client.y - top, client.width + left + right,
                              client.height + top + bottom), FORM_FRAME)

    def test_with_other_fonts_the_controls_scale_and_it_converts_and_closes(self):
        config = self.root / "fonts.conf"
        config.write_text(FONTS_CONF.format(fonts=OTHER_FONTS, cache=self.root / "fonts-cache"))
        self.program_environment = {"FONTCONFIG_FILE": str(config)}
        self.check_show_convert_close(())
        self.assertNotEqual(self._controls, STORED_CONTROLS,
                            f"the fonts in {OTHER_FONTS} measure as the stored form's: this case "
                            "did not show the controls scaled")

    def start_program_owning_result(self, session):
        process = self.start_program(session, unprivileged=True)
        if os.geteuid() == 0:
            os.chown(self.result, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        return process

    def wait_for_error_box(self, session, window):
        return session.wait_for_window("graylevel")

    def check_the_open_error_box(self, session, window, box):
        # The box belongs to the form.
        self.assertEqual(session.property_text(box, "WM_TRANSIENT_FOR"),
                         f"window id # {window:#x}")

    def error_box_closed(self, session, box):
        return not session.visible_windows("graylevel")


# Nor do the arguments the toolkit underneath would otherwise act on (window system, display,
# title, place, size, look).
TOOLKIT_ARGUMENTS = {
    "toolkit_platform": ["-platform", "offscreen"],
    "toolkit_window_title": ["-qwindowtitle", "X"],
    "toolkit_window_geometry": ["-qwindowgeometry", "300x200+0+0"],
    "x11_geometry_name_and_title": ["-geometry", "300x200+0+0", "-name", "other", "-title", "X"],
    "x11_display_elsewhere": ["-display", ":998"],
    "toolkit_look": ["-style", "fusion", "-reverse", "-stylesheet", "/nonexistent.qss",
                     "-session", "other"],
}
for _name, _arguments in TOOLKIT_ARGUMENTS.items():
    setattr(ProgramTest, f"test_with_{_name}_shows_the_form_converts_on_space_and_exits_on_close",
            lambda self, arguments=_arguments: self.check_show_convert_close(arguments))


class DensityTest(MeasuredSessionTestCase):
    """At every text density the desktop may ask for, the whole form is there: the controls scale
    with the measured "0" and lie wholly inside the client area, the window keeping its stored
    frame where they fit in it and growing just enough (the controls' far edges plus their near
    margins) where they do not; the photographs stay at their natural size and a mouse click
    on Button1 writes the exact file."""

    def check_density(self, pixels_per_inch):
        session = self.start_session()
        session.set_text_density(pixels_per_inch)
        process = self.start_program(session)
        window = self.wait_for_form(session, process)
        controls = self.controls(session)
        if pixels_per_inch != 96:
            self.assertNotEqual(controls, STORED_CONTROLS,
                                f"Xft.dpi {pixels_per_inch} did not reach the program's font")

        left, right, top, bottom = session.frame_extents(window)
        stored_client = Rect(0, 0, FORM_FRAME.width - left - right,
                             FORM_FRAME.height - top - bottom)
        needed = Rect(0, 0,
                      max(c.x + c.width for c in controls.values()) +
                      min(c.x for c in controls.values()),
                      max(c.y + c.height for c in controls.values()) +
                      min(c.y for c in controls.values()))
        expected_size = (max(stored_client.width, needed.width),
                         max(stored_client.height, needed.height))
        self.assertEqual(self.eventually(lambda: (session.client_rect(window).width,
                                                  session.client_rect(window).height),
                                         expected_size), expected_size)
        client = session.client_rect(window)
        for name, rect in controls.items():
            self.assertTrue(0 <= rect.x and rect.x + rect.width <= client.width and
                            0 <= rect.y and rect.y + rect.height <= client.height,
                            f"{name} at {rect} is not wholly inside the client area {client}")
        frame = session.frame_rect(window)
        if expected_size == (stored_client.width, stored_client.height):
            self.assertEqual(frame, FORM_FRAME)
        self.assertTrue(frame.x >= 0 and frame.y >= 0 and
                        frame.x + frame.width <= SCREEN_WIDTH and
                        frame.y + frame.height <= SCREEN_HEIGHT,
                        f"the frame {frame} leaves the screen")

        self.click_button(session, window)
        self.assertResultFile(expected_result_file())
        self.assertGrayImage(session, window)
        self.assertPhotograph(session, window, "the photograph, still")
        self.close_and_expect_exit_code_zero(session, window, process)


for _pixels_per_inch in (96, 144, 192, 240, 288):
    setattr(DensityTest,
            f"test_at_{_pixels_per_inch}_dpi_every_control_is_inside_and_a_click_converts",
            lambda self, pixels_per_inch=_pixels_per_inch: self.check_density(pixels_per_inch))


class NoDisplayTest(unittest.TestCase):
    """Without a display the start fails with one line on standard error and a non-zero exit
    code, never a signal (and so never a core dump)."""

    def test_start_without_a_display_fails_with_one_line(self):
        unused = next(n for n in range(150, 1000) if not Path(f"/tmp/.X11-unix/X{n}").exists()
                      and not Path(f"/tmp/.X{n}-lock").exists())
        cases = {
            "DISPLAY unset": ({}, r"^graylevel: .*display"),
            "DISPLAY names no server": ({"DISPLAY": f":{unused}"}, r"^graylevel: .*display"),
            "a Wayland session whose compositor is not there": (
                {"WAYLAND_DISPLAY": f"graylevel-no-compositor-{unused}",
                 "XDG_SESSION_TYPE": "wayland"},
                r"^graylevel: .*Wayland display \"graylevel-no-compositor-\d+\""),
        }
        for name, (settings, expected_line) in cases.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as workdir:
                env = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")
                       and not key.startswith(("QT_", "XDG_SESSION"))}
                env.update(settings, XDG_RUNTIME_DIR=workdir)
                result = subprocess.run([PROGRAM], cwd=workdir, env=env, capture_output=True,
                                        text=True, timeout=DEADLINE_SECONDS)
                self.assertGreater(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertRegex(lines[0], expected_line)
                self.assertEqual(os.listdir(workdir), [])


def run(cases, usage):
    """The command line every e2e script shares: --list, or <program> [unittest arguments]."""
    global PROGRAM
    if len(sys.argv) >= 2 and sys.argv[1] == "--list":
        loader = unittest.TestLoader()
        for case in cases:
            for method in loader.getTestCaseNames(case):
                print(f"{case.__name__}.{method}")
        return 0
    if len(sys.argv) < 2:
        print(usage, file=sys.stderr)
        return 2
    PROGRAM = os.path.abspath(sys.argv[1])
    program = unittest.main(argv=[sys.argv[0], *sys.argv[2:]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run((ProgramTest, DensityTest, NoDisplayTest), __doc__))
