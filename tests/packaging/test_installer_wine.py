#!/usr/bin/env python3
"""The Windows Installer package under Wine, used as a Windows user would: installed quietly
over an older version of itself, the program started from its Start-menu shortcut and clicked,
then removed, leaving nothing behind; the other architecture's package of the same version
installed over it, replacing it; a per-machine installation refused. Wine runs in a fresh prefix
in a temporary folder.

    test_installer_wine.py PACKAGE OLDER_PACKAGE PROGRAM OTHER_PACKAGE OTHER_PROGRAM
                           [unittest arguments]

OLDER_PACKAGE is the same program packaged under a lower version number; PROGRAM is the
graylevel.exe that PACKAGE holds. OTHER_PACKAGE is the package of the same version for the other
architecture (the 32-bit one, whose program this machine cannot start, but whose installation
can be checked), OTHER_PROGRAM the graylevel.exe it holds.
"""

import os
import re
import subprocess
import sys
import unittest
from pathlib import Path

# The Wine session is the Windows end-to-end tests' (which put the Linux ones on the path too).
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "windows"))

import test_graylevel_wine as wine  # noqa: E402
from test_graylevel import RESULT_FILE, expected_result_file  # noqa: E402
from x11session import DEADLINE_SECONDS, wait_for  # noqa: E402

PACKAGE = OLDER_PACKAGE = OTHER_PACKAGE = None  # from the command line
MSIEXEC_DEADLINE_SECONDS = 300


def setUpModule():
    # The Wine tests' helper measures the form's font in the prefix,
    # which is where the program's controls are expected.
    # It is built beside the older package, which is never signed.
    wine.HELPER = str(Path(OLDER_PACKAGE).with_name("graylevel_wine_helper.exe"))
    wine.setUpModule()


def package_property(package, name):
    """A property of the package's Property table, read with msitools' msiinfo."""
    table = subprocess.run(["msiinfo", "export", str(package), "Property"], check=True,
                           capture_output=True, text=True, timeout=DEADLINE_SECONDS).stdout
    for line in table.splitlines():
        key, _, value = line.partition("\t")
        if key == name:
            return value
    raise KeyError(f"{package} has no property {name}")


def package_launch_condition(package, mentioning):
    """The message of the package's launch condition whose condition mentions a property."""
    table = subprocess.run(["msiinfo", "export", str(package), "LaunchCondition"], check=True,
                           capture_output=True, text=True, timeout=DEADLINE_SECONDS).stdout
    for line in table.splitlines()[3:]:
        condition, _, message = line.partition("\t")
        if mentioning in condition:
            return message
    raise KeyError(f"{package} has no launch condition on {mentioning}")


def read_registry(prefix):
    """Wine's registry as it saved it: {'HKCU\\...' or 'HKLM\\...': {value name: text}}, with
    key names in lower case. Valid once the prefix's server has ended."""
    keys = {}
    for root, file in (("HKCU", "user.reg"), ("HKLM", "system.reg")):
        current = None
        for line in (prefix / file).read_text(encoding="utf-8", errors="replace").splitlines():
            header = re.match(r"^\[(.*)\](?: \d+)?$", line)
            if header:
                name = header.group(1).replace("\\\\", "\\")
                current = keys.setdefault(f"{root}\\{name}".lower(), {})
            elif current is not None and "=" in line and not line.startswith(("#", ";")):
                name, _, value = line.partition("=")
                current[name.strip('"') if name != "@" else ""] = value
    return keys


def packed(guid):
    """A GUID as Windows Installer writes it into registry key names: each of the first three
    groups reversed, then each byte of the rest with its two digits swapped."""
    digits = guid.strip("{}").replace("-", "").upper()
    rest = digits[16:]
    return (digits[7::-1] + digits[11:7:-1] + digits[15:11:-1] +
            "".join(rest[i + 1] + rest[i] for i in range(0, len(rest), 2)))


def text_value(raw):
    match = re.fullmatch(r'"(.*)"', raw or "")
    return match.group(1).replace("\\\\", "\\") if match else raw


def files_under(folder):
    return {path.relative_to(folder) for path in folder.rglob("*")}


class InstallerTest(wine.WineSessionTestCase):
    def setUp(self):
        super().setUp()
        self.prefix = wine.WINE_PREFIX
        users = [path for path in (self.prefix / "drive_c" / "users").iterdir()
                 if path.name != "Public" and not path.is_symlink()]
        self.assertEqual(len(users), 1, f"one user profile in the prefix, found {users}")
        self.profile = users[0]
        # Where Wine puts the program folder of each package: see install().
        drive = self.prefix / "drive_c"
        self.install_folders = {PACKAGE: drive / "Program Files" / "graylevel",
                                OLDER_PACKAGE: drive / "Program Files" / "graylevel",
                                OTHER_PACKAGE: drive / "Program Files (x86)" / "graylevel"}
        self.install_folder = self.install_folders[PACKAGE]
        self.shortcut = (self.profile / "AppData" / "Roaming" / "Microsoft" / "Windows" /
                         "Start Menu" / "Programs" / "graylevel.lnk")
        self.pictures = self.profile / "Pictures"

    def wine_environment(self, session=None):
        base = session.env() if session else {k: v for k, v in os.environ.items()
                                              if k != "DISPLAY"}
        env = wine.wine_env(dict(base, HOME=str(self.prefix.parent)))
        # Wine's own menu integration would copy the shortcut into the Unix desktop's menus;
        # what is checked here is what Windows keeps.
        env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"
        return env

    def msiexec(self, *arguments, refused=False):
        """msiexec with arguments, quiet, as the user; returns once the prefix's server has
        ended, so that its registry is on disk. With refused, the installation must stop with
        Windows Installer's fatal error (1603, which reaches a Unix parent as its low byte)."""
        env = self.wine_environment()
        result = subprocess.run(
            wine.as_wine_user() + [wine.wine_tool("wine64"), "msiexec", *arguments, "/qn"],
            env=env, capture_output=True, timeout=MSIEXEC_DEADLINE_SECONDS)
        wine.end_wine(env)
        self.assertEqual(result.returncode, 1603 % 256 if refused else 0,
                         f"msiexec {' '.join(arguments)}: {result.stderr.decode(errors='replace')}")

    def install(self, package):
        """The package installed as Windows Installer 5.0 installs it: it asks for the per-user
        context (ALLUSERS=2, MSIINSTALLPERUSER=1), in which Windows Installer 5.0 sets ALLUSERS
        to "" and resolves the programs folders to the user's own (%LOCALAPPDATA%\\Programs).
        Wine's is Windows Installer 4.5, which knows no MSIINSTALLPERUSER and makes ALLUSERS=2
        per-machine for an administrator, as Wine's user is: so the test gives the per-user
        context's ALLUSERS itself, and Wine, without per-user programs folders, puts the program
        into the machine's programs folder of the package's architecture."""
        properties = {name: package_property(package, name)
                      for name in ("ALLUSERS", "MSIINSTALLPERUSER")}
        self.assertEqual(properties, {"ALLUSERS": "2", "MSIINSTALLPERUSER": "1"})
        self.msiexec("/i", self.readable_copy(package), "ALLUSERS=")
        self.addCleanup(self.remove_if_installed, package_property(package, "ProductCode"))

    def remove_if_installed(self, product_code):
        """A test that stopped half-way leaves no product for the next: the prefix is shared,
        and an installed product would satisfy the next test's launch condition (Installed)."""
        if self.uninstall_entry(read_registry(self.prefix), product_code) is not None:
            self.msiexec("/x", product_code)

    def readable_copy(self, package):
        """The package where Wine's user may read it."""
        self.root.chmod(0o711)
        copy = self.root / "packages" / Path(package).name
        copy.parent.mkdir(exist_ok=True)
        copy.parent.chmod(0o755)
        copy.write_bytes(Path(package).read_bytes())
        copy.chmod(0o644)
        return "Z:" + str(copy).replace("/", "\\")

    def uninstall_entry(self, registry, product_code):
        """The product's Apps & features entry, under the user's or the machine's key, or the
        32-bit view of either, where a 32-bit package's entry goes."""
        for key, values in registry.items():
            if key.endswith(f"\\uninstall\\{product_code}".lower()) and "\\currentversion\\" in key:
                return values
        return None

    def assertListedOnce(self, registry, product_code, version):
        """Apps & features lists the product with its name, version, publisher and icon."""
        entry = self.uninstall_entry(registry, product_code)
        self.assertIsNotNone(entry, f"no Apps & features entry for {product_code}")
        self.assertEqual(text_value(entry.get("DisplayName")), "graylevel")
        self.assertEqual(text_value(entry.get("DisplayVersion")), version)
        self.assertEqual(text_value(entry.get("Publisher")),
                         package_property(PACKAGE, "Manufacturer"))
        # The product's icon, where Windows Installer keeps it for Apps & features.
        product = registry.get(f"hkcu\\software\\microsoft\\installer\\products\\"
                               f"{packed(product_code)}".lower(), {})
        icon = text_value(product.get("ProductIcon"))
        self.assertIsNotNone(icon, "the product has no icon")
        self.assertTrue(self.windows_path(icon).is_file(), f"the product's icon {icon} is missing")
        listed = [key for key, values in registry.items()
                  if "\\uninstall\\" in key and text_value(values.get("DisplayName")) == "graylevel"]
        self.assertEqual(len(listed), 1, f"graylevel listed more than once: {listed}")

    def windows_path(self, path):
        match = re.fullmatch(r"([A-Za-z]):\\(.*)", path.strip('"').split(",")[0])
        self.assertIsNotNone(match, f"{path} is not a Windows path")
        drive = self.prefix / "dosdevices" / f"{match.group(1).lower()}:"
        return Path(os.path.realpath(drive)) / Path(*match.group(2).split("\\"))

    def start_from_shortcut(self, session):
        """The program as the Start menu starts it: the shell opens the shortcut, whose working
        folder it keeps. The helper waits for the program and exits with its exit code (start
        /wait cannot: under Wine 10 the shell hands it no process for a shortcut)."""
        env = self.wine_environment(session)
        self.addCleanup(wine.end_wine, env)
        self.program_log = self.root / "program.log"
        with open(self.program_log, "wb") as log:
            process = subprocess.Popen(
                wine.as_wine_user() + [wine.wine_tool("wine64"), wine.HELPER, "open",
                                       str(self.shortcut_in_windows())],
                cwd=self.root, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=log)
        self.addCleanup(wine.stop_process, process)
        return process

    def shortcut_in_windows(self):
        relative = self.shortcut.relative_to(self.prefix / "drive_c")
        return "C:\\" + "\\".join(relative.parts)

    def test_install_over_an_older_version_use_and_remove(self):
        version = package_property(PACKAGE, "ProductVersion")
        older_version = package_property(OLDER_PACKAGE, "ProductVersion")
        product_code = package_property(PACKAGE, "ProductCode")
        older_code = package_property(OLDER_PACKAGE, "ProductCode")
        self.assertNotEqual(product_code, older_code)
        upgrade_code = package_property(PACKAGE, "UpgradeCode")
        self.assertEqual(package_property(OLDER_PACKAGE, "UpgradeCode"), upgrade_code)
        files_before = files_under(self.prefix / "drive_c")

        self.install(OLDER_PACKAGE)
        self.assertListedOnce(read_registry(self.prefix), older_code, older_version)
        self.assertTrue((self.install_folder / "graylevel.exe").is_file())

        # The newer package replaces the older one.
        self.install(PACKAGE)
        registry = read_registry(self.prefix)
        self.assertListedOnce(registry, product_code, version)
        self.assertIsNone(self.uninstall_entry(registry, older_code), "the older version stays")
        self.assertEqual((self.install_folder / "graylevel.exe").read_bytes(),
                         Path(PROGRAM_FILE).read_bytes())
        self.assertEqual(sorted(path.name for path in self.install_folder.iterdir()),
                         ["LICENCE.txt", "NOTICE.txt", "graylevel.exe"])
        self.assertShortcut()

        self.check_started_from_the_shortcut_writes_into_pictures()

        self.msiexec("/x", self.readable_copy(PACKAGE))
        self.assertNothingLeft(files_before, product_code, older_code, upgrade_code)

    def test_the_other_architecture_replaces_the_same_version_and_per_machine_is_refused(self):
        version = package_property(PACKAGE, "ProductVersion")
        self.assertEqual(package_property(OTHER_PACKAGE, "ProductVersion"), version)
        product_code = package_property(PACKAGE, "ProductCode")
        other_code = package_property(OTHER_PACKAGE, "ProductCode")
        self.assertNotEqual(product_code, other_code)
        files_before = files_under(self.prefix / "drive_c")

        # A per-machine installation stops before anything is installed, saying why (a quiet
        # installation shows no message; Windows shows this one in its error box).
        self.assertIn("ALLUSERS=1", package_launch_condition(PACKAGE, "ALLUSERS"))
        self.msiexec("/i", self.readable_copy(PACKAGE), "ALLUSERS=1", refused=True)
        self.assertIsNone(self.uninstall_entry(read_registry(self.prefix), product_code))
        self.assertFalse(self.install_folder.exists(), "the refused package installed files")

        self.install(PACKAGE)
        self.assertListedOnce(read_registry(self.prefix), product_code, version)

        # The other architecture's package of the same version takes the product's place: one
        # product, its own program, the shortcut to it.
        self.install(OTHER_PACKAGE)
        registry = read_registry(self.prefix)
        self.assertListedOnce(registry, other_code, version)
        self.assertIsNone(self.uninstall_entry(registry, product_code),
                          "the other architecture's product stays")
        self.assertFalse(self.install_folder.exists(), "the replaced product's folder stays")
        self.assertEqual((self.install_folders[OTHER_PACKAGE] / "graylevel.exe").read_bytes(),
                         Path(OTHER_PROGRAM_FILE).read_bytes())
        self.assertShortcut(self.install_folders[OTHER_PACKAGE])

        self.msiexec("/x", self.readable_copy(OTHER_PACKAGE))
        self.assertNothingLeft(files_before, product_code, other_code,
                               package_property(PACKAGE, "UpgradeCode"),
                               package_property(OTHER_PACKAGE, "UpgradeCode"))

    def assertShortcut(self, install_folder=None):
        """The shortcut names the program, its icon and the user's Pictures folder, as the
        Shell link format stores them (UTF-16 strings, or the system's code page for the
        target's local path)."""
        self.assertTrue(self.shortcut.is_file(), f"no shortcut {self.shortcut}")
        link = self.shortcut.read_bytes()
        self.assertEqual(link[:4], b"\x4c\x00\x00\x00", "the shortcut is no Shell link")
        pictures = self.shortcut_path_of(self.pictures)
        install_folder = install_folder or self.install_folder
        for what, text in (("the program", self.shortcut_path_of(install_folder) +
                            "\\graylevel.exe"), ("the Pictures folder", pictures),
                           ("the icon", "graylevel.ico")):
            self.assertTrue(text.encode("utf-16-le") in link or text.encode("latin-1") in link,
                            f"the shortcut does not name {what} ({text})")

    def shortcut_path_of(self, path):
        return "C:\\" + "\\".join(path.relative_to(self.prefix / "drive_c").parts)

    def check_started_from_the_shortcut_writes_into_pictures(self):
        expected = expected_result_file()
        result = self.pictures / RESULT_FILE
        session = self.start_session()
        process = self.start_from_shortcut(session)
        window = self.wait_for_form(session, process)
        self.click_button(session, window)
        actual = self.eventually(lambda: result.read_bytes() if result.exists() else None,
                                 expected)
        self.assertEqual(actual, expected, f"{result} is not the expected gray picture")
        self.close_and_expect_exit_code_zero(session, window, process)
        wait_for(lambda: process.poll() is not None, "the program to end")

    def assertNothingLeft(self, files_before, *codes):
        for folder in set(self.install_folders.values()):
            self.assertFalse(folder.exists(), f"{folder} stays")
        self.assertFalse(self.shortcut.exists(), f"{self.shortcut} stays")
        # The user's picture is theirs, and the empty folder of Windows Installer's own files is
        # the system's; everything else the packages or the program made goes.
        drive = self.prefix / "drive_c"
        left = {str(path) for path in files_under(drive) - files_before
                if path != (self.pictures / RESULT_FILE).relative_to(drive)
                and not ((drive / path).is_dir() and path.name == "Installer"
                         and not any((drive / path).iterdir()))}
        self.assertEqual(left, set(), "files left behind")
        registry = read_registry(self.prefix)
        codes = [form.lower() for code in codes for form in (code.strip("{}"), packed(code))]
        traces = [key for key, values in registry.items()
                  if "graylevel" in key or any(code in key for code in codes)
                  or any("graylevel" in value.lower() for value in values.values())
                  or any(code in value.lower() for code in codes for value in values.values())]
        self.assertEqual(traces, [], "registry keys left behind")


PROGRAM_FILE = OTHER_PROGRAM_FILE = None

if __name__ == "__main__":
    if len(sys.argv) < 6:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    PACKAGE, OLDER_PACKAGE, PROGRAM_FILE, OTHER_PACKAGE, OTHER_PROGRAM_FILE = (
        os.path.abspath(path) for path in sys.argv[1:6])
    program = unittest.main(argv=[sys.argv[0], *sys.argv[6:]], exit=False, verbosity=2)
    sys.exit(0 if program.result.wasSuccessful() else 1)
