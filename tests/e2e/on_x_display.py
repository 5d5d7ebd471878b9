#!/usr/bin/env python3
"""Runs a command on a private X display, Xvfb under openbox as the end-to-end tests have it
(x11session.py), and exits with the command's code: for the Windows driver's in-process tests
under Wine and for the start-up benchmarks.

    on_x_display.py COMMAND [ARGUMENTS...]
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from x11session import XSession  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = Path(tempfile.mkdtemp(prefix="graylevel-display-"))
    try:
        # The display's cookie must be readable by the user Wine runs as (scripts/wine.sh).
        root.chmod(0o711)
        with XSession(root) as session:
            return subprocess.run(sys.argv[1:], env=session.env()).returncode
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
