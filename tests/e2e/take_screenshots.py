#!/usr/bin/env python3
"""Takes the README's pictures of the window, frame included, on a private Xvfb display under
openbox: before-click.png as the program starts, after-click.png once Space has converted.

    take_screenshots.py PROGRAM [FOLDER]     FOLDER defaults to docs/screenshots
"""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from test_graylevel import IMAGE1, IMAGE_TEMP, RESULT_FILE, expected_flower, expected_gray
from x11session import Rect, XSession, stop_process, wait_for


def shows(session, window, rect, expected):
    client = session.client_rect(window)
    return session.screenshot().region(
        Rect(client.x + rect.x, client.y + rect.y, rect.width, rect.height)) == expected


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.abspath(sys.argv[1])
    folder = Path(sys.argv[2] if len(sys.argv) == 3 else
                  Path(__file__).resolve().parents[2] / "docs" / "screenshots")
    folder.mkdir(parents=True, exist_ok=True)
    root = Path(tempfile.mkdtemp(prefix="graylevel-screenshots-"))
    try:
        with XSession(root) as session:
            workdir = root / "work"
            workdir.mkdir()
            runtime = root / "runtime"
            runtime.mkdir(mode=0o700)
            process = subprocess.Popen([program], cwd=workdir,
                                       env=dict(session.env(), XDG_RUNTIME_DIR=str(runtime)),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            try:
                window = session.wait_for_window("Form1")
                wait_for(lambda: shows(session, window, IMAGE1, expected_flower()),
                         "the photograph")
                wait_for(lambda: session.active_window() == window, "Form1 to become active")
                session.save_png(folder / "before-click.png", session.frame_rect(window))

                session.key("space")
                wait_for(lambda: (workdir / RESULT_FILE).exists(), RESULT_FILE)
                wait_for(lambda: shows(session, window, IMAGE_TEMP, expected_gray()),
                         "the gray image")
                session.save_png(folder / "after-click.png", session.frame_rect(window))
            finally:
                stop_process(process)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"wrote {folder / 'before-click.png'} and {folder / 'after-click.png'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
