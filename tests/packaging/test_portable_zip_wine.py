#!/usr/bin/env python3
"""The portable zip as a Windows user takes it: one folder holding the program the packaging
step published, its licence and a read-me; unpacked, the program started from that folder under
Wine (in a fresh prefix) writes the exact file there on a click and ends with exit code 0.

    test_portable_zip_wine.py ZIP PROGRAM HELPER [unittest arguments]

PROGRAM is the graylevel.exe the zip must hold (the signed one when the step signs), HELPER the
build's graylevel_wine_helper.exe, which measures the form's font in the prefix.
"""

import os
import subprocess
import sys
import unittest
import zipfile
from pathlib import Path

# The Wine session is the Windows end-to-end tests' (which put the Linux ones on the path too).
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "windows"))

import test_graylevel_wine as wine  # noqa: E402
from test_graylevel import RESULT_FILE, expected_result_file  # noqa: E402
from x11session import stop_process, wait_for  # noqa: E402

ZIP = PROGRAM_FILE = None  # from the command line


def setUpModule():
    wine.setUpModule()


class PortableZipTest(wine.WineSessionTestCase):
    def test_unpacked_it_runs_from_its_folder(self):
        with zipfile.ZipFile(ZIP) as archive:
            names = archive.namelist()
            folder = names[0].split("/")[0]
            self.assertEqual(sorted(names), [f"{folder}/{name}" for name in
                                             ("LICENCE.txt", "NOTICE.txt", "README.txt",
                                              "graylevel.exe")])
            self.assertIn("MIT License", archive.read(f"{folder}/LICENCE.txt").decode("utf-8"))
            self.assertEqual(archive.read(f"{folder}/graylevel.exe"),
                             Path(PROGRAM_FILE).read_bytes())
            read_me = archive.read(f"{folder}/README.txt").decode("utf-8")
            self.assertIn("\r\n", read_me, "the read-me has Windows line ends")
            self.assertNotIn("\n", read_me.replace("\r\n", ""))
            self.root.chmod(0o711)
            archive.extractall(self.root / "unpacked")
        unpacked = self.root / "unpacked" / folder
        for path in (unpacked.parent, unpacked):
            path.chmod(0o777)
        (unpacked / "graylevel.exe").chmod(0o755)

        session = self.start_session()
        env = wine.wine_env(dict(session.env(), HOME=str(wine.WINE_PREFIX.parent)))
        self.addCleanup(wine.end_wine, env)
        self.program_log = self.root / "program.log"
        with open(self.program_log, "wb") as log:
            process = subprocess.Popen(
                wine.as_wine_user() + [wine.wine_tool("wine64"),
                                       str(unpacked / "graylevel.exe")],
                cwd=unpacked, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=log)
        self.addCleanup(stop_process, process)
        self.wine_env = env
        window = self.wait_for_form(session, process)
        self.click_button(session, window)
        result = unpacked / RESULT_FILE
        expected = expected_result_file()
        actual = self.eventually(lambda: result.read_bytes() if result.exists() else None,
                                 expected)
        self.assertEqual(actual, expected, f"{result} is not the expected gray picture")
        self.close_and_expect_exit_code_zero(session, window, process)
        wait_for(lambda: process.poll() is not None, "the program to end")
        self.assertEqual(sorted(path.name for path in unpacked.iterdir()),
                         sorted(["LICENCE.txt", "NOTICE.txt", "README.txt", "graylevel.exe",
                                 RESULT_FILE]))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    ZIP, PROGRAM_FILE, wine.HELPER = (os.path.abspath(path) for path in sys.argv[1:4])
    program = unittest.main(argv=[sys.argv[0], *sys.argv[4:]], exit=False, verbosity=2)
    sys.exit(0 if program.result.wasSuccessful() else 1)
