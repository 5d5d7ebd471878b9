#!/usr/bin/python3
"""What a software centre gets from the installed files: the AppStream catalogue generator
(`appstreamcli compose`, as Debian's archive runs it) composes the program's component from the
tree, with its icon at the sizes software centres show and without a single hint.

    test_appstream_compose.py --tree ROOT                  an installed tree, a package's unpacked
    test_appstream_compose.py --install BUILD_DIR          `cmake --install` of a build, into a
                                                           scratch tree under /usr
"""

import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

LAUNCHABLE = "graylevel.desktop"
# Software centres show 64 and 128 pixels; the generator drops a component with no icon of at
# least 64.
CACHED_ICON_SIDES = {64, 128}


# AppStream 1.0 (Debian 13) prefers <developer id=...> to <developer_name>, which 0.16 (Debian 12)
# does not know yet and hints at in its turn; the description keeps the tag both read, so the one
# release's notes on it are no fault.
HINTS_OF_THE_DEVELOPER_TAG = {"asv-developer-name-tag-deprecated", "asv-developer-info-missing"}


def component_hints(hints_yaml):
    """{component id: [hint tag, ...]} from the generator's hints file, read without a YAML
    library: each unit lists its components under "Hints:", each hint as "- tag: <tag>"."""
    hints, component, in_hints = {}, None, False
    for line in hints_yaml.splitlines():
        if line.startswith("- Unit:"):
            in_hints = False
        elif line.strip() == "Hints:":
            in_hints = True
        elif in_hints and (match := re.match(r"\s*- ([\w.-]+):\s*$", line)):
            component = match.group(1)
            hints.setdefault(component, [])
        elif in_hints and component and (match := re.match(r"\s*- tag: (\S+)", line)):
            hints[component].append(match.group(1))
    return hints


def compose(tree, scratch):
    """Runs the generator on tree; (exit status, its output, the hints, the catalogue's
    components)."""
    result, hints_dir = scratch / "result", scratch / "hints"
    run = subprocess.run(
        ["appstreamcli", "compose", "--no-net", "--no-color", "--print-report=full",
         f"--result-root={result}", f"--hints-dir={hints_dir}", "--origin=graylevel", str(tree)],
        capture_output=True, text=True, timeout=300)
    hints_files = list(hints_dir.glob("*.hints.yaml"))
    hints = component_hints(hints_files[0].read_text()) if hints_files else {}
    components = []
    for catalogue in result.rglob("*.xml.gz"):
        # A run that failed leaves an empty catalogue behind.
        if text := gzip.decompress(catalogue.read_bytes()):
            components += ElementTree.fromstring(text).findall("component")
    return run.returncode, run.stdout + run.stderr, hints, components


def check(tree, scratch):
    """The failures, one line each; none when the tree composes cleanly."""
    status, output, hints, components = compose(tree, scratch)
    ours = [c for c in components if c.findtext("launchable") == LAUNCHABLE]
    failures = []
    if status != 0:
        failures.append(f"appstreamcli compose ended with status {status}:\n{output}")
    for component, tags in hints.items():
        tags = [tag for tag in tags if tag not in HINTS_OF_THE_DEVELOPER_TAG]
        if tags:
            failures.append(f"hints for {component}: {', '.join(tags)}")
    if len(ours) != 1:
        failures.append(f"expected one component launching {LAUNCHABLE} in the catalogue, "
                        f"got {len(ours)}")
        return failures
    sides = {int(icon.get("width", 0)) for icon in ours[0].findall("icon")
             if icon.get("type") == "cached"}
    if not CACHED_ICON_SIDES <= sides:
        failures.append(f"expected cached icons of {sorted(CACHED_ICON_SIDES)} pixels, "
                        f"got {sorted(sides)}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--tree", type=Path)
    where.add_argument("--install", type=Path, metavar="BUILD_DIR")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="graylevel-appstream-") as scratch_name:
        scratch = Path(scratch_name)
        tree = arguments.tree
        if arguments.install:
            tree = scratch / "root"
            subprocess.run(["cmake", "--install", str(arguments.install), "--prefix", "/usr"],
                           check=True, stdout=subprocess.DEVNULL,
                           env=dict(os.environ, DESTDIR=str(tree)))
        failures = check(tree, scratch)
    for failure in failures:
        print(failure, file=sys.stderr)
    if not failures:
        print("composed with its icons and no hint")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
