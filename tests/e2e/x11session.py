"""A private X display for one test: Xvfb with its own cookie, openbox on it, and the few things a
person does there (look, type, click), through xdotool, xwininfo, xprop and xwd."""

import os
import re
import secrets
import shutil
import struct
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

# Long enough for a loaded CI machine running the sanitizer build; a passing step takes a
# fraction of a second.
DEADLINE_SECONDS = 15.0

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024

# The window that shows openbox manages windows before a test starts, and the root window
# property whose changes wake openbox meanwhile.
PROBE_TITLE = "graylevel window manager probe"
WAKE_PROPERTY = "_GRAYLEVEL_WAKE"


def wait_for(condition, what, timeout=DEADLINE_SECONDS, interval=0.05, seen=None):
    """Polls condition() until it returns something truthy and returns that; raises
    TimeoutError naming what was awaited, and what seen() describes (if given), once the
    deadline has passed."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            message = f"gave up after {timeout:.0f} s waiting for {what}"
            if seen is not None:
                message += f"; saw {seen()}"
            raise TimeoutError(message)
        time.sleep(interval)


def describe_process(process, who="the program"):
    """How a process this harness started is doing: its exit code, or the state and the kernel
    wait of each of its threads (what a process that does not answer is stuck in)."""
    if process.poll() is not None:
        return f"{who} ended with {process.returncode}"
    threads = []
    for task in sorted(Path(f"/proc/{process.pid}/task").glob("*")):
        try:
            name = (task / "comm").read_text().strip()
            state = (task / "stat").read_text().rsplit(")", 1)[1].split()[0]
            wchan = (task / "wchan").read_text().strip() or "-"
        except OSError:
            continue
        threads.append(f"{name} {state} {wchan}")
    return f"{who} runs; threads: " + ", ".join(threads)


def stop_process(process, timeout=5.0):
    """Ends a process this harness started: terminate, then kill if it does not go."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int


class Screenshot:
    """The root window as xwd wrote it: a 24-bit TrueColor ZPixmap, each pixel packed in 3 or 4
    bytes."""

    def __init__(self, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, _, pixmap_format, depth, width, height = fields[:6]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
        if pixmap_format != 2 or depth != 24 or bits_per_pixel not in (24, 32):
            raise ValueError(
                f"expected a 24-bit ZPixmap at 24 or 32 bits per pixel, got format "
                f"{pixmap_format}, depth {depth}, {bits_per_pixel} bits per pixel")
        self.width, self.height = width, height
        self._stride = bytes_per_line
        self._bytes_per_pixel = bits_per_pixel // 8
        self._order = "little" if byte_order == 0 else "big"
        self._shifts = [(mask, (mask & -mask).bit_length() - 1)
                        for mask in (red_mask, green_mask, blue_mask)]
        self._pixels_at = header_size + 12 * ncolors
        if len(data) < self._pixels_at + bytes_per_line * height:
            raise ValueError("the screenshot is shorter than its header says")
        self._data = data

    def pixel(self, x, y):
        offset = self._pixels_at + y * self._stride + self._bytes_per_pixel * x
        value = int.from_bytes(self._data[offset:offset + self._bytes_per_pixel], self._order)
        return tuple((value & mask) >> shift for mask, shift in self._shifts)

    def region(self, rect):
        """Rows of (red, green, blue), top row first."""
        return [[self.pixel(rect.x + c, rect.y + r) for c in range(rect.width)]
                for r in range(rect.height)]


def _xauthority_entry(cookie):
    # FamilyWild with no address and no display number matches every display, so the file can
    # be written before Xvfb has picked its number.
    def counted(data):
        return struct.pack(">H", len(data)) + data

    return (struct.pack(">H", 0xFFFF) + counted(b"") + counted(b"") +
            counted(b"MIT-MAGIC-COOKIE-1") + counted(cookie))


class XSession:
    """Xvfb on the first free display, with a cookie in <root>/xauthority (readable by all, so
    that a test may connect as another user), and openbox managing it."""

    def __init__(self, root):
        self.root = Path(root)
        self.xauthority = self.root / "xauthority"
        self.display = None
        self._processes = []
        self._window_manager = None

    def __enter__(self):
        try:
            self._start_server()
            self._start_window_manager()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in reversed(self._processes):
            stop_process(process)
        self._processes.clear()
        return False

    def _start_server(self):
        self.xauthority.write_bytes(_xauthority_entry(secrets.token_bytes(16)))
        self.xauthority.chmod(0o644)
        read_end, write_end = os.pipe()
        # -noreset: otherwise the server resets whenever its last client leaves, such as one
        # of the short-lived probes below, and drops a connection being made meanwhile.
        try:
            with open(self.root / "xvfb.log", "wb") as log:
                server = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-auth", str(self.xauthority),
                     "-nolisten", "tcp", "-noreset", "-screen", "0",
                     f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-dpi", "96"],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=log)
            self._processes.append(server)
        finally:
            os.close(write_end)
        # Xvfb writes the number once it accepts connections; it closes the pipe if it fails.
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            raise RuntimeError("Xvfb did not start: " +
                               (self.root / "xvfb.log").read_text(errors="replace"))
        self.display = ":" + number.decode()

    def _start_window_manager(self):
        home = self.root / "wm-home"
        home.mkdir()
        # The system's openbox configuration, not the user's: Alt+F4 closes, new windows get
        # the focus.
        env = dict(self.env(), HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"))
        with open(self.root / "openbox.log", "wb") as log:
            manager = subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                       stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self._processes.append(manager)
        self._window_manager = manager

        def running():
            if manager.poll() is not None:
                log = (self.root / "openbox.log").read_text(errors="replace")
                raise RuntimeError(f"openbox ended with {manager.returncode}: {log}")
            return True

        def announced():
            return running() and "window id" in self._xprop("-root", "_NET_SUPPORTING_WM_CHECK")

        try:
            wait_for(announced, "openbox to announce itself on the display",
                     seen=self.describe_window_manager)
            self._wait_until_windows_managed(running)
            self._prime_the_keyboard()
        except TimeoutError as error:
            raise RuntimeError(str(error)) from None

    def _prime_the_keyboard(self):
        """The first key sent through XTEST switches the server's keyboard to XTEST's own
        device, and openbox, told of a new keyboard, drops every key binding and takes it
        again. A binding's key (Alt+F4) that is the session's first key can reach the server
        while the bindings are down, and then goes to the window instead of to openbox. So a
        key bound to nothing is sent first, while no window is there, and openbox is let to
        finish with it."""
        self._run("xdotool", "key", "shift")
        self.window_manager_caught_up()

    def _client_list(self):
        return [int(number, 16) for number in
                re.findall(r"0x[0-9a-f]+", self._xprop("-root", "_NET_CLIENT_LIST"))]

    def _wait_until_windows_managed(self, running):
        """Returns once openbox has framed a window of its own here and let it go again.
        openbox announces itself early in its start-up; what reaches it before its event loop
        runs (a window mapped, a message) is read into its own event queue by the last steps
        of the start-up, and its loop, which wakes only for what the X connection brings, then
        sleeps with it unhandled until some later event arrives: a program whose window is
        mapped then is never shown. So a probe window is mapped, and a property of the root
        window changed while waiting, each change an event that wakes openbox, until the probe
        is in _NET_CLIENT_LIST."""
        probe = subprocess.Popen(["xmessage", "-title", PROBE_TITLE, PROBE_TITLE], env=self.env(),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            def probe_windows():
                return {int(line) for line in self._run(
                    "xdotool", "search", "--name", "^" + re.escape(PROBE_TITLE) + "$",
                    check=False).split()}

            def probe_managed():
                if running() and probe.poll() is not None:
                    raise RuntimeError(f"xmessage, the probe window, ended with "
                                       f"{probe.returncode}")
                self._run("xprop", "-root", "-f", WAKE_PROPERTY, "32c", "-set", WAKE_PROPERTY,
                          "1")
                return probe_windows() & set(self._client_list())

            wait_for(probe_managed, f'openbox to manage the window "{PROBE_TITLE}"',
                     interval=0.1, seen=lambda: (
                         f"probe windows {sorted(map(hex, probe_windows()))}, _NET_CLIENT_LIST "
                         f"{list(map(hex, self._client_list()))}; "
                         f"{self.describe_window_manager()}"))
        finally:
            stop_process(probe)
        self._run("xprop", "-root", "-remove", WAKE_PROPERTY)
        wait_for(lambda: running() and not self._client_list(),
                 f'openbox to let the window "{PROBE_TITLE}" go',
                 seen=lambda: f"_NET_CLIENT_LIST {list(map(hex, self._client_list()))}")

    def env(self):
        """The environment of an X client on this display, and nothing that could make Qt pick
        another platform."""
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("QT_", "WAYLAND_", "XDG_SESSION"))}
        env.update(DISPLAY=self.display, XAUTHORITY=str(self.xauthority))
        return env

    def _run(self, *command, check=True):
        result = subprocess.run(command, env=self.env(), capture_output=True, text=True,
                                timeout=DEADLINE_SECONDS)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    def _xprop(self, *arguments):
        return self._run("xprop", *arguments, check=False)

    def set_text_density(self, pixels_per_inch):
        """The desktop's text density for programs started from now on: Xft.dpi in the
        server's resource database (the root window's RESOURCE_MANAGER, as xrdb writes it)."""
        self._run("xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set",
                  "RESOURCE_MANAGER", f"Xft.dpi:\t{pixels_per_inch}\n")

    # Looking

    def visible_windows(self, name):
        """Ids of the mapped windows whose title is exactly name."""
        output = self._run("xdotool", "search", "--onlyvisible", "--name",
                           "^" + re.escape(name) + "$", check=False)
        return [int(line) for line in output.split()]

    def named_windows(self):
        """Every named window on the display as (id, name, mapped), for messages."""
        tree = self._run("xwininfo", "-root", "-tree", check=False)
        windows = []
        for number, name in re.findall(r"^\s*(0x[0-9a-f]+) \"(.*?)\":", tree, re.MULTILINE):
            info = self._run("xwininfo", "-id", number, check=False)
            windows.append((number, name, "IsViewable" in info))
        return windows

    def describe_windows(self):
        active = self.active_window()
        names = ", ".join(f"{number} \"{name}\"{'' if mapped else ' (unmapped)'}"
                          for number, name, mapped in self.named_windows())
        return (f"active window {hex(active) if active else None}; "
                f"named windows: {names or 'none'}; {self.describe_window_manager()}")

    def describe_window_manager(self):
        """Whether openbox still runs (and where it waits), and what it wrote."""
        if self._window_manager is None:
            return "no window manager"
        log = (self.root / "openbox.log").read_text(errors="replace").strip()
        return (describe_process(self._window_manager, "openbox") +
                (f"; openbox said: {log[-2000:]!r}" if log else "; openbox said nothing"))

    def wait_for_window(self, name):
        windows = wait_for(lambda: self.visible_windows(name), f'a window "{name}"',
                           seen=self.describe_windows)
        if len(windows) != 1:
            raise AssertionError(f'expected one window "{name}", found {len(windows)}')
        return windows[0]

    def active_window(self):
        output = self._run("xdotool", "getactivewindow", check=False).strip()
        return int(output) if output.isdigit() else None

    def property_text(self, window, name):
        """The property's value as xprop prints it, or None when the window has none."""
        output = self._xprop("-id", str(window), name)
        match = re.match(re.escape(name) + r"\([^)]*\)\s*[:=]\s*(.*)", output)
        return match.group(1).strip() if match else None

    def _xwininfo(self, window):
        output = self._run("xwininfo", "-id", str(window))

        def number(label):
            return int(re.search(label + r":\s+(-?\d+)", output).group(1))

        return {
            "x": number("Absolute upper-left X"),
            "y": number("Absolute upper-left Y"),
            "width": number("Width"),
            "height": number("Height"),
            "border": number("Border width"),
        }

    def client_rect(self, window):
        """The client area on screen."""
        info = self._xwininfo(window)
        return Rect(info["x"], info["y"], info["width"], info["height"])

    def _frame_window(self, window):
        # The window manager reparents a client into its frame; the frame is the ancestor
        # whose parent is the root.
        while True:
            tree = self._run("xwininfo", "-tree", "-id", str(window))
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
            if parent == root:
                return window
            window = parent

    def frame_rect(self, window):
        """The outer rectangle of the window manager's frame around a client, border
        included."""
        info = self._xwininfo(self._frame_window(window))
        border = info["border"]
        return Rect(info["x"] - border, info["y"] - border, info["width"] + 2 * border,
                    info["height"] + 2 * border)

    def frame_extents(self, window):
        """(left, right, top, bottom) as the window manager announces them."""
        text = self.property_text(window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in text.split(",")) if text else None

    def screenshot(self):
        # xwd walks the window tree to find each window's visual and colormap, and fails with
        # BadWindow, BadMatch or BadColor when a window goes while it looks, as windows do
        # while a program starts or closes: the picture is taken again until one walk is clean.
        failures = []

        def taken():
            result = subprocess.run(["xwd", "-root", "-silent"], env=self.env(),
                                    capture_output=True, timeout=DEADLINE_SECONDS)
            if result.returncode == 0:
                return result.stdout
            failures[:] = [result.stderr.decode(errors="replace").strip()]
            return None

        data = wait_for(taken, "xwd to take a screenshot", interval=0.01,
                        seen=lambda: f"xwd failing with: {failures[-1] if failures else ''}")
        return Screenshot(data)

    def save_png(self, path, rect):
        """The screen cut to rect, as a PNG (ImageMagick's import)."""
        # -strip leaves out the time stamps, so that the same screen gives the same file.
        self._run("import", "-window", "root", "-crop",
                  f"{rect.width}x{rect.height}+{rect.x}+{rect.y}", "+repage", "-strip",
                  str(path))

    # Acting, through the XTEST extension as real input: the window manager sees the keys too.

    def window_manager_caught_up(self):
        """Returns once openbox has handled everything sent to it so far: it handles its events
        in order, and answers a change of the number of desktops (made and undone here) by
        setting a root property, after whatever it did before."""
        def desktops():
            text = self._xprop("-root", "_NET_NUMBER_OF_DESKTOPS")
            match = re.search(r"=\s*(\d+)", text)
            return int(match.group(1)) if match else None

        count = wait_for(desktops, "openbox to announce its number of desktops")
        for wanted in (count + 1, count):
            self._run("xdotool", "set_num_desktops", str(wanted))
            wait_for(lambda: desktops() == wanted, f"openbox to set {wanted} desktops",
                     seen=lambda: f"{desktops()} desktops")

    def key(self, *keys):
        self._run("xdotool", "key", "--delay", "20", *keys)

    def click(self, x, y):
        self._run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")


def tools_missing():
    """The programs this harness needs that are not on PATH."""
    return [tool for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "xwd",
                              "xmessage")
            if shutil.which(tool) is None]
