#!/usr/bin/env python3
"""graylevel.exe, the Windows build, under Wine on a real X server (Xvfb) under openbox, used the
way a person uses it: look at the screen, press keys, click, minimise and restore, close the
window. Wine runs in a fresh prefix in a temporary folder, made once per run.

    test_graylevel_wine.py --fonts SETUP --helper HELPER [--damaged DAMAGED] [--faults FAULTS]
                           [--main-path] PROGRAM [unittest arguments]
    test_graylevel_wine.py --list

SETUP is the prefix's fonts for the form's face: "machine" as Wine finds them on this machine
(Wine's own fonts included where Debian's fonts-wine is installed), or "substitute", where the
registry replaces the face by one whose "0" has another height, so that the form scales its
controls at load. The expected places follow from that height through the scaling rule, measured
by HELPER (graylevel_wine_helper.exe) the way the program measures it. DAMAGED is the program
with a damaged stored form, FAULTS the program with a switch that makes the window system's
start fail. --main-path runs only the case marked as the program's main path (start, Space, the
exact file, Alt+F4), for a run that has time for no more.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

# The X session, the form's layout and the cases' common ground are the Linux end-to-end tests'.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

import form_layout  # noqa: E402
import test_graylevel as common  # noqa: E402
from test_graylevel import (  # noqa: E402
    FORM_FRAME, UNPRIVILEGED_ID, SessionTestCase, expected_result_file)
from x11session import DEADLINE_SECONDS, Rect, XSession, stop_process, wait_for  # noqa: E402

# Wine's first start in a new prefix, and any start of a program, take a while on a loaded
# machine.
PREFIX_DEADLINE_SECONDS = 600
START_DEADLINE_SECONDS = 120

# The face that stands in for the form's in the "substitute" setup: Nimbus Sans (Debian's
# fonts-urw-base35), whose "0" is taller than the stored form's, so every control moves.
SUBSTITUTE_FACE = "Nimbus Sans"
# Show commands, as STARTUPINFO carries them.
SW_SHOWMAXIMIZED = 3
SW_SHOWMINNOACTIVE = 7

WINE_PREFIX = None  # made by setUpModule
FONT_SETUP = "machine"  # from the command line
HELPER = None
DAMAGED_PROGRAM = None
FAULTS_PROGRAM = None
LAYOUT = None  # the controls' expected places, measured by setUpModule


def wine_major_version():
    """The major version of the Wine that runs the tests ("wine-10.0 (Debian ...)": 10)."""
    output = subprocess.run([wine_tool("wine64"), "--version"], capture_output=True, text=True,
                            timeout=DEADLINE_SECONDS).stdout
    return int(re.match(r"wine-(\d+)", output).group(1))


def substitutes_replace_installed_faces():
    """Whether this Wine lets a FontSubstitutes entry stand in for a face that is installed.
    Windows' font mapper takes an installed face by its name before any substitute (replacing
    one needs its entry in the Fonts key removed as well); Wine 8 applied the substitute
    first. Wine's own faces ("MS Sans Serif", sserife.fon) come from its data folder, so a
    prefix cannot remove them: under a Wine that keeps Windows' order the substitute setup
    shows the stored face kept."""
    return wine_major_version() <= 8


def stored_form_font():
    """(face, height, pixels per inch, text height) of the stored form's own font."""
    return form_layout.stored_form_font(form_layout.read_stored_form()[0])


def wine_tool(name):
    """wine64 and wineserver: on PATH, or where Debian's wine64 package keeps them.
    GRAYLEVEL_WINE names another loader in wine64's place (scripts/test-32bit.sh: the 32-bit
    one)."""
    if name == "wine64" and os.environ.get("GRAYLEVEL_WINE"):
        return os.environ["GRAYLEVEL_WINE"]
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


def windows_path(path):
    """A Unix path as Windows programs under Wine name it (drive Z: is the Unix root)."""
    return "Z:" + str(path).replace("/", "\\")


def end_wine(env):
    """Ends every process of the prefix and waits until its server is gone."""
    subprocess.run(as_wine_user() + [wine_tool("wineserver"), "-k"], env=env,
                   timeout=DEADLINE_SECONDS, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(as_wine_user() + [wine_tool("wineserver"), "-w"], env=env,
                   timeout=DEADLINE_SECONDS)


def run_in_prefix(env, *command, timeout=PREFIX_DEADLINE_SECONDS):
    result = subprocess.run(as_wine_user() + [wine_tool("wine64"), *command], env=env,
                            capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(map(str, command))} under Wine ended with "
                           f"{result.returncode}: {result.stdout.strip()} "
                           f"{result.stderr.strip()[-2000:]}")
    return result.stdout


class Layout:
    """Where the form puts its controls for the font it was given."""

    def __init__(self, pixels_per_inch, text_height):
        self.pixels_per_inch = pixels_per_inch
        self.text_height = text_height
        form, stored = form_layout.read_stored_form()
        self.controls = form_layout.scale_controls(
            stored, text_height, form_layout.stored_form_font(form)[3])
        self.image_temp = self.controls["Image_temp"]
        self.image1 = self.controls["Image1"]
        self.button1 = self.controls["Button1"]

    def __str__(self):
        return (f'"0" measures {self.text_height} px at {self.pixels_per_inch} dpi: Image_temp '
                f"{self.image_temp}, Image1 {self.image1}, Button1 {self.button1}")


def measure_layout(env):
    """The layout for the font the prefix gives the form's face, measured by the helper the
    way the layer measures it, on a display of its own."""
    face, height, stored_pixels_per_inch, _ = stored_form_font()
    with tempfile.TemporaryDirectory(prefix="graylevel-wine-measure-") as folder:
        hand_to_wine_user(folder)
        with XSession(folder) as session:
            output = run_in_prefix(dict(env, **{key: session.env()[key]
                                                for key in ("DISPLAY", "XAUTHORITY")}),
                                   HELPER, "measure", face, str(height),
                                   str(stored_pixels_per_inch))
    pixels_per_inch, text_height = (int(word) for word in output.split())
    return Layout(pixels_per_inch, text_height)


def setUpModule():
    global WINE_PREFIX, LAYOUT, HELPER
    if HELPER is None and common.PROGRAM is not None:
        # Scripts that share this module's set-up give the program; the helper is built beside it.
        HELPER = str(Path(common.PROGRAM).with_name("graylevel_wine_helper.exe"))
    if HELPER is None or not Path(HELPER).is_file():
        raise RuntimeError(f"no helper at {HELPER} (graylevel_wine_helper.exe measures the "
                           "form's font; give it with --helper)")
    folder = Path(tempfile.mkdtemp(prefix="graylevel-wine-"))
    unittest.addModuleCleanup(shutil.rmtree, folder, ignore_errors=True)
    hand_to_wine_user(folder)
    # GRAYLEVEL_WINE_PREFIX names a prefix made already, whose server stays up (the 32-bit check,
    # where each start of Wine's services costs minutes).
    shared_prefix = os.environ.get("GRAYLEVEL_WINE_PREFIX")
    WINE_PREFIX = Path(shared_prefix) if shared_prefix else folder / "prefix"
    # A copy that Wine's user may read, as for the program.
    HELPER = shutil.copy2(HELPER, folder / Path(HELPER).name)
    env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    env = wine_env(dict(env, HOME=str(folder)))
    if not shared_prefix:
        unittest.addModuleCleanup(end_wine, env)
        subprocess.run(as_wine_user() + [wine_tool("wine64"), "wineboot", "--init"], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                       timeout=PREFIX_DEADLINE_SECONDS)
    if FONT_SETUP == "substitute":
        if shared_prefix:
            raise RuntimeError("the substitute fonts need a prefix of their own")
        face = stored_form_font()[0]
        run_in_prefix(env, "reg", "add",
                      r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes",
                      "/v", face, "/t", "REG_SZ", "/d", SUBSTITUTE_FACE, "/f")
    if not shared_prefix:
        # Until the server has written the registry out, the prefix is not complete.
        subprocess.run(as_wine_user() + [wine_tool("wineserver"), "-w"], env=env,
                       timeout=PREFIX_DEADLINE_SECONDS)
    LAYOUT = measure_layout(env)
    print(f"fonts: {FONT_SETUP}; {LAYOUT}", file=sys.stderr)
    stored_text_height = stored_form_font()[3]
    if FONT_SETUP == "substitute" and substitutes_replace_installed_faces():
        if LAYOUT.text_height == stored_text_height:
            raise RuntimeError(f'"{SUBSTITUTE_FACE}" stood in for the form\'s face, yet "0" '
                               f"measures {stored_text_height} px as stored: the setup proves "
                               "no scaled layout (is fonts-urw-base35 installed?)")
    elif FONT_SETUP == "substitute" and LAYOUT.text_height != stored_text_height:
        raise RuntimeError(f'the installed "{stored_form_font()[0]}" gave way to its substitute '
                           f'"{SUBSTITUTE_FACE}" ("0" measures {LAYOUT.text_height} px, stored '
                           f"{stored_text_height}): Windows takes an installed face first")


def await_condition(condition, what, seen, timeout=DEADLINE_SECONDS):
    """wait_for, failing with what was awaited and what seen() says was there instead."""
    try:
        return wait_for(condition, what, timeout=timeout)
    except TimeoutError as error:
        raise AssertionError(f"{error}; saw {seen()}") from None


class WineSessionTestCase(SessionTestCase):
    def start_program(self, session, arguments=(), program=None, show_command=None,
                      environment=None, name=None):
        """Starts the program under Wine in work/, through the helper when a show command is
        given. name is the file name of the copy that runs (the title comes from it)."""
        env = wine_env(dict(session.env(), HOME=str(WINE_PREFIX.parent)))
        env.update(environment or {})
        self.addCleanup(end_wine, env)
        # A copy that Wine's user may read, under the same file name, which the application's
        # title comes from.
        self.root.chmod(0o711)
        source = Path(program or common.PROGRAM)
        copy = self.root / "bin" / (name or source.name)
        copy.parent.mkdir(exist_ok=True)
        shutil.copy2(source, copy)
        copy.parent.chmod(0o755)
        hand_to_wine_user(self.workdir)
        command = [str(copy), *arguments]
        if show_command is not None:
            command = [HELPER, "start", str(show_command), windows_path(copy), *arguments]
        self.program_log = self.root / "program.log"
        with open(self.program_log, "wb") as log:
            process = subprocess.Popen(
                as_wine_user() + [wine_tool("wine64"), *command], cwd=self.workdir, env=env,
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        self.addCleanup(stop_process, process)
        self.wine_env = env
        return process

    def helper(self, *arguments):
        """Runs the helper in the program's prefix and on its display; its standard output."""
        return run_in_prefix(self.wine_env, HELPER, *arguments, timeout=START_DEADLINE_SECONDS)

    def windows_seen(self, session):
        """The managed windows and their states, for a failure's message."""
        described = []
        for window in managed_windows(session):
            described.append(f"{window:#x} {session.property_text(window, 'WM_NAME')} "
                             f"{window_state(session, window)}")
        active = session.active_window()
        return (f"windows [{'; '.join(described)}], active {active and hex(active)}, "
                f"keyboard focus {input_focus(session)}; {session.describe_window_manager()}")

    def wait_for_visible_form(self, session, process, timeout=START_DEADLINE_SECONDS):
        def seen():
            ended = process.poll()
            log = self.program_log.read_text(errors="replace").strip()
            return (f"{self.windows_seen(session)}; the process "
                    f"{'runs' if ended is None else f'ended with {ended}'}; its log: {log}")

        found = await_condition(lambda: session.visible_windows("Form1"), "Form1 on the screen",
                                seen, timeout=timeout)
        self.assertEqual(len(found), 1, f"one Form1, not {found}")
        return found[0]

    def wait_for_active(self, session, window, what):
        await_condition(lambda: session.active_window() == window, what,
                        lambda: self.windows_seen(session))

    def wait_for_form(self, session, process):
        """The main window, placed, painted and active."""
        window = self.wait_for_visible_form(session, process)
        self.assertPhotograph(session, window)
        self.wait_for_active(session, window, "Form1 to become active")
        return window

    def controls(self, session):
        return LAYOUT.controls

    def assertPicture(self, session, window, box, expected, what):
        super().assertPicture(session, window, box, expected, f"{what} ({LAYOUT})")

    def error_box(self, session, title, deadline=DEADLINE_SECONDS):
        """The message box titled title. The application window that carries the taskbar
        button has the same title; Wine shows it as a 1 x 1 window, which is not the box."""

        def boxes():
            return [window for window in session.visible_windows(title)
                    if session.client_rect(window).width > 1]

        found = await_condition(boxes, f'an error box "{title}"',
                                lambda: self.windows_seen(session), timeout=deadline)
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

    def assertClickAndSpaceWriteTheFile(self, session, window):
        """Button1 has the focus (Space converts) and takes a click; each writes the exact
        file anew."""
        self.assertActionsWriteTheFile(session, window, (
            ("Space", lambda: session.key("space")),
            ("a click on Button1", lambda: self.click_button(session, window))))

    def assertClickWritesTheFile(self, session, window):
        self.assertActionsWriteTheFile(session, window, (
            ("a click on Button1", lambda: self.click_button(session, window)),))

    def assertActionsWriteTheFile(self, session, window, actions):
        expected = expected_result_file()
        for what, act in actions:
            self.result.write_bytes(bytes(len(expected)))
            hand_to_wine_user(self.result)
            act()
            try:
                self.assertResultFile(expected)
            except AssertionError as error:
                raise AssertionError(f"after {what}: {error}; {self.windows_seen(session)}; "
                                     f"{self.helper('focus', 'Form1').strip()}") from None
        self.assertGrayImage(session, window)


def managed_windows(session):
    """The windows the window manager manages, minimised ones included."""
    output = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], env=session.env(),
                            capture_output=True, text=True, timeout=DEADLINE_SECONDS).stdout
    return [int(word.strip(), 16) for word in output.partition("#")[2].split(",")
            if word.strip()]


def input_focus(session):
    """The X server's keyboard focus: a window id, or what xdotool says instead."""
    output = subprocess.run(["xdotool", "getwindowfocus", "-f"], env=session.env(),
                            capture_output=True, text=True, timeout=DEADLINE_SECONDS)
    text = output.stdout.strip()
    return hex(int(text)) if text.isdigit() else (text or output.stderr.strip())


def window_state(session, window):
    """"Normal", "Iconic", "Withdrawn" (ICCCM's WM_STATE) with _NET_WM_STATE's atoms."""
    output = subprocess.run(["xprop", "-id", str(window), "WM_STATE", "_NET_WM_STATE"],
                            env=session.env(), capture_output=True, text=True,
                            timeout=DEADLINE_SECONDS).stdout
    match = re.search(r"window state: (\w+)", output)
    atoms = re.search(r"_NET_WM_STATE\(ATOM\) = (.*)", output)
    return (match.group(1) if match else "Withdrawn",
            tuple(atom.strip() for atom in atoms.group(1).split(",")) if atoms else ())


def activate(session, window):
    """Activates the window as a taskbar click does (_NET_ACTIVE_WINDOW)."""
    # (Not Alt+Tab: openbox holds the keyboard while Alt is down and may hand the focus over
    # before Alt is released, which Wine then keeps seeing as held.)
    subprocess.run(["xdotool", "windowactivate", str(window)], env=session.env(), check=True,
                   timeout=DEADLINE_SECONDS)


def application_window(session, title):
    """The hidden application window that carries the taskbar button, whatever its state."""
    found = [window for window in managed_windows(session)
             if session.property_text(window, "WM_NAME") == f'"{title}"']
    return found[0] if len(found) == 1 else None


class ProgramTest(common.ShowConvertClose, WineSessionTestCase):
    # The title as Wine hands it to the window manager.
    title_properties = ("WM_NAME",)

    def assertFramePlaced(self, session, window):
        self.assertPlacedAtTheStoredFrame(session, window)
        # The real button is where the scaling rule puts it.
        self.assertIn(f"Button1 {LAYOUT.button1.x} {LAYOUT.button1.y} {LAYOUT.button1.width} "
                      f"{LAYOUT.button1.height}", self.helper("controls", "Form1").splitlines())

    def after_return_and_click(self, session, window, process):
        # Escape is no click.
        expected = expected_result_file()
        self.result.write_bytes(bytes(len(expected)))
        session.key("Escape")
        self.assertEqual(self.eventually(self.result.read_bytes, expected), bytes(len(expected)))
        self.close_and_expect_exit_code_zero(session, window, process)

    def start_program_owning_result(self, session):
        process = self.start_program(session)
        hand_to_wine_user(self.result)
        return process

    def wait_for_error_box(self, session, window):
        return self.error_box(session, "graylevel")

    def check_the_open_error_box(self, session, window, box):
        # The form is disabled while the box is open: a click on the button (the pointer is
        # still on it) neither writes nor opens a second box.
        subprocess.run(["xdotool", "click", "1"], env=session.env(), check=True,
                       timeout=DEADLINE_SECONDS)
        self.assertEqual(self.error_box(session, "graylevel"), box)

    def error_box_closed(self, session, box):
        # The application window carries the same title; only the box goes.
        return box not in session.visible_windows("graylevel")

    def check_after_the_error_box(self, session, window):
        # Within the program too, activation and focus are back where they were, and the form
        # has the keyboard.
        await_condition(lambda: self.helper("focus", "Form1").split("\n")[:2] ==
                        ["active Form1", "focus Button1"], "Form1 active and Button1 focused",
                        lambda: self.helper("focus", "Form1").strip())
        await_condition(lambda: input_focus(session) == hex(window),
                        "the keyboard focus on Form1", lambda: self.windows_seen(session))

    def test_a_name_outside_ascii_reaches_the_title(self):
        session = self.start_session()
        process = self.start_program(session, name="Grüße-Bild.exe")
        window = self.wait_for_form(session, process)
        # The taskbar button's window carries the application's title.
        self.assertIsNotNone(application_window(session, "Grüße-bild"),
                             self.windows_seen(session))
        self.close_and_expect_exit_code_zero(session, window, process)


class ShowCommandTest(WineSessionTestCase):
    """The form has no taskbar button of its own: minimising it minimises the application, whose
    button brings it back."""

    def wait_for_minimised_application(self, session, form):
        def minimised():
            application = application_window(session, "graylevel")
            return (application if application is not None
                    and window_state(session, application)[0] == "Iconic"
                    and form not in session.visible_windows("Form1") else None)

        return await_condition(minimised, "Form1 hidden and the application minimised",
                               lambda: self.windows_seen(session))

    def restore_and_check(self, session, process, application, form=None, restore=None,
                          form_was_hidden=True):
        """Restoring the application window (restore, by default activating it as a taskbar
        click does) brings back the application, and the form with it, at its place, active,
        with the focus on Button1 as before, and the keyboard with it where Wine can give it."""
        if restore is None:
            activate(session, application)
        else:
            restore(self, session, application)
        window = self.wait_for_visible_form(session, process, timeout=DEADLINE_SECONDS)
        if form is not None:
            self.assertEqual(window, form)
        self.assertNotEqual(window_state(session, application)[0], "Iconic")
        self.assertPlacedAtTheStoredFrame(session, window)
        self.assertPhotograph(session, window)
        # The form is the application's active window again, with the focus on Button1.
        await_condition(lambda: self.helper("focus", "Form1").split("\n")[:2] ==
                        ["active Form1", "focus Button1"], "Form1 active and Button1 focused",
                        lambda: self.helper("focus", "Form1").strip())
        if form_was_hidden:
            # Wine 8 gives the X keyboard to the form it activates by setting the input focus on
            # the form's X window at once; a form the restore has just shown may not be mapped
            # by openbox yet, and then the X server refuses and nothing tries again (Wine never
            # asks the window manager to focus a window). So the keyboard's arrival is Windows'
            # to show here: the program's part, Form1 active with the focus on Button1, is
            # checked above, and the button still converts when clicked.
            self.assertClickWritesTheFile(session, window)
            return window
        # The keyboard follows without any click: the application window hands its
        # activation on to the form, as a taskbar click on Windows needs it to.
        await_condition(
            lambda: input_focus(session) == hex(window) and session.active_window() == window,
            "the keyboard focus on the activated Form1", lambda: self.windows_seen(session))
        self.assertClickAndSpaceWriteTheFile(session, window)
        return window

    def test_a_maximised_start_shows_the_form_maximised(self):
        session = self.start_session()
        process = self.start_program(session, show_command=SW_SHOWMAXIMIZED)
        window = self.wait_for_form(session, process)
        await_condition(lambda: {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                        <= set(window_state(session, window)[1]), "Form1 maximised",
                        lambda: self.windows_seen(session))
        screen = session.screenshot()
        frame = self.eventually(lambda: session.frame_rect(window),
                                Rect(0, 0, screen.width, screen.height))
        self.assertEqual(frame, Rect(0, 0, screen.width, screen.height), "the maximised frame")
        self.assertClickAndSpaceWriteTheFile(session, window)
        self.close_and_expect_exit_code_zero(session, window, process)

    def test_a_minimised_start_shows_only_the_taskbar_button_until_restored(self):
        session = self.start_session()
        process = self.start_program(session, show_command=SW_SHOWMINNOACTIVE)
        application = await_condition(
            lambda: application_window(session, "graylevel"), "the application window",
            lambda: self.windows_seen(session), timeout=START_DEADLINE_SECONDS)
        self.wait_for_minimised_application(session, None)
        self.assertEqual(session.visible_windows("Form1"), [])
        # Started without activation: nothing of it took the focus.
        self.assertNotIn(session.active_window(), (application,))
        window = self.restore_and_check(session, process, application)
        self.close_and_expect_exit_code_zero(session, window, process)

    def test_activating_the_application_window_gives_the_shown_form_the_keyboard(self):
        session = self.start_session()
        process = self.start_program(session)
        window = self.wait_for_form(session, process)
        application = application_window(session, "graylevel")
        self.assertIsNotNone(application, self.windows_seen(session))
        self.restore_and_check(session, process, application, window, form_was_hidden=False)
        self.close_and_expect_exit_code_zero(session, window, process)

    def check_minimise_and_restore(self, minimise, restore=None):
        session = self.start_session()
        process = self.start_program(session)
        window = self.wait_for_form(session, process)
        minimise(self, session, window)
        application = self.wait_for_minimised_application(session, window)
        self.assertIsNone(process.poll(), "the program ended on a minimise")
        self.restore_and_check(session, process, application, window, restore)
        self.close_and_expect_exit_code_zero(session, window, process)


# The ways to minimise the form: the system command (its minimise box and system menu send it),
# and the window manager's own minimise, which Wine turns into that command.
MINIMISE = {
    "system_command": lambda self, session, window: self.helper("syscommand", "Form1",
                                                                "minimize"),
    "window_manager": lambda self, session, window: subprocess.run(
        ["xdotool", "windowminimize", str(window)], env=session.env(), check=True,
        timeout=DEADLINE_SECONDS),
}
for _name, _minimise in MINIMISE.items():
    setattr(ShowCommandTest, f"test_minimising_by_the_{_name}_minimises_the_application",
            lambda self, minimise=_minimise: self.check_minimise_and_restore(minimise))

# The ways other than the taskbar button to restore the application window, each of which must
# bring the form back: the system command (the button's own menu), and ShowWindow from another
# program, as UI Automation and some of the shell's paths restore a window.
RESTORE = {
    "system_command": lambda self, session, application: self.helper("syscommand", "graylevel",
                                                                     "restore"),
    "show_window": lambda self, session, application: self.helper("restore", "graylevel"),
}
for _name, _restore in RESTORE.items():
    setattr(ShowCommandTest, f"test_restoring_the_application_by_{_name}_brings_the_form_back",
            lambda self, restore=_restore: self.check_minimise_and_restore(
                MINIMISE["system_command"], restore))


class FailedStartTest(WineSessionTestCase):
    def check_box_and_failure(self, session, process, title):
        box = self.error_box(session, title, deadline=START_DEADLINE_SECONDS)
        self.wait_for_active(session, box, "the error box to take the focus")
        self.assertEqual(session.visible_windows("Form1"), [])
        session.key("Return")
        try:
            process.wait(DEADLINE_SECONDS)
        except subprocess.TimeoutExpired:
            self.fail("the program still runs after its start failed")
        return process.returncode

    def test_a_damaged_stored_form_shows_its_box_and_ends_non_zero(self):
        if DAMAGED_PROGRAM is None:
            self.skipTest("no program with a damaged form given")
        session = self.start_session()
        process = self.start_program(session, program=DAMAGED_PROGRAM)
        self.assertNotEqual(
            self.check_box_and_failure(session, process, Path(DAMAGED_PROGRAM).stem), 0)

    def check_window_system_fault(self, fault):
        if FAULTS_PROGRAM is None:
            self.skipTest("no program with start-up faults given")
        session = self.start_session()
        process = self.start_program(session, program=FAULTS_PROGRAM,
                                     environment={"GRAYLEVEL_STARTUP_FAULT": fault})
        # One: the start's own failure code, not an abort's.
        self.assertEqual(
            self.check_box_and_failure(session, process, Path(FAULTS_PROGRAM).stem), 1)


# How the window system's start can fail: the application window's class cannot be registered,
# or the window cannot be created.
for _fault in ("register-class", "create-window"):
    setattr(FailedStartTest, f"test_when_the_{_fault.replace('-', '_')}_step_fails_the_start_"
            "shows_a_box_and_ends_with_one",
            lambda self, fault=_fault: self.check_window_system_fault(fault))


class DensityTest(WineSessionTestCase):
    """The X11 density table, with the density Windows reports at start-up (LogPixels): the
    controls scale with the measured "0" and lie wholly inside the client area, the window grows
    where they would not fit, the photograph stays at its natural size and a click on Button1
    writes the exact file."""

    def set_log_pixels(self, env, pixels_per_inch):
        run_in_prefix(env, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                      "/t", "REG_DWORD", "/d", str(pixels_per_inch), "/f")

    def check_density(self, pixels_per_inch):
        env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
        env = wine_env(dict(env, HOME=str(WINE_PREFIX.parent)))
        self.set_log_pixels(env, pixels_per_inch)
        self.addCleanup(self.set_log_pixels, env, 96)
        self.layout = measure_layout(env)
        self.assertEqual(self.layout.pixels_per_inch, pixels_per_inch, str(self.layout))

        session = self.start_session()
        process = self.start_program(session)
        window = self.wait_for_form(session, process)
        client = session.client_rect(window)
        for name, rect in self.layout.controls.items():
            self.assertTrue(0 <= rect.x and rect.x + rect.width <= client.width and
                            0 <= rect.y and rect.y + rect.height <= client.height,
                            f"{name} at {rect} is not wholly inside the client area {client} "
                            f"({self.layout})")
        self.assertClickWritesTheFile(session, window)
        self.assertPhotograph(session, window, "the photograph, still")
        self.close_and_expect_exit_code_zero(session, window, process)

    def controls(self, session):
        return self.layout.controls

    def assertPicture(self, session, window, box, expected, what):
        SessionTestCase.assertPicture(self, session, window, box, expected,
                                      f"{what} ({self.layout})")


for _pixels_per_inch in (96, 144, 192, 240, 288):
    setattr(DensityTest,
            f"test_at_{_pixels_per_inch}_dpi_every_control_is_inside_and_a_click_converts",
            lambda self, pixels_per_inch=_pixels_per_inch: self.check_density(pixels_per_inch))


def main():
    global FONT_SETUP, HELPER, DAMAGED_PROGRAM, FAULTS_PROGRAM
    cases = (ProgramTest, ShowCommandTest, FailedStartTest, DensityTest)
    if sys.argv[1:2] == ["--list"]:
        return common.run(cases, __doc__)
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--fonts", choices=("machine", "substitute"), default="machine")
    parser.add_argument("--helper")
    parser.add_argument("--damaged")
    parser.add_argument("--faults")
    parser.add_argument("--main-path", action="store_true")
    options, rest = parser.parse_known_args()
    FONT_SETUP = options.fonts
    HELPER, DAMAGED_PROGRAM, FAULTS_PROGRAM = (
        os.path.abspath(path) if path else None
        for path in (options.helper, options.damaged, options.faults))
    sys.argv[1:] = rest
    # The density table measures the face it gets at each density, whichever it is; a second
    # face would only run the same five rows again.
    if FONT_SETUP != "machine":
        cases = tuple(case for case in cases if case is not DensityTest)
    if options.main_path:
        sys.argv += common.main_path_names(cases)
    return common.run(cases, __doc__)


if __name__ == "__main__":
    sys.exit(main())
