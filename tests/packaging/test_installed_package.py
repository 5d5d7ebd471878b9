#!/usr/bin/env python3
"""The installed program, as a desktop starts it: the files beside it under the same prefix (menu
entry, AppStream description, themed icon, manual page) and one session on Xvfb under openbox,
window, click, file, close.

    test_installed_package.py PREFIX/bin/graylevel [unittest arguments]
    test_installed_package.py --list

scripts/package.sh runs it on /usr/bin/graylevel from the installed Debian package.
"""

import configparser
import re
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree
import zlib
from pathlib import Path

# One session as the end-to-end tests run it.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

import test_graylevel  # noqa: E402
from test_graylevel import (  # noqa: E402
    MeasuredSessionTestCase, expected_gray, expected_result_file, run)

SOURCE_ROOT = Path(__file__).resolve().parents[2]
MAIN_ICON = SOURCE_ROOT / "resources" / "mainicon.xpm"


def prefix():
    return Path(test_graylevel.PROGRAM).parents[1]


def desktop_entry():
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    entry.read_string((prefix() / "share/applications/graylevel.desktop").read_text())
    return entry["Desktop Entry"]


def read_png_rgba(data):
    """(width, height, rows of RGBA tuples) of an 8-bit RGBA PNG without interlacing, every CRC
    checked; zlib checks the stream's own checksum."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        crc, = struct.unpack_from(">I", data, at + 8 + length)
        if zlib.crc32(kind + body) != crc:
            raise ValueError(f"bad CRC on {kind}")
        chunks.append((kind, body))
        at += 12 + length
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise ValueError("expected IHDR first and IEND last")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(
        ">IIBBBBB", chunks[0][1])
    if (depth, colour, compression, filtering, interlace) != (8, 6, 0, 0, 0):
        raise ValueError("expected 8-bit RGBA, not interlaced")
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = 1 + 4 * width
    if len(raw) != stride * height or any(raw[r * stride] != 0 for r in range(height)):
        raise ValueError("expected unfiltered rows of the declared size")
    rows = [[tuple(raw[r * stride + 1 + 4 * c:r * stride + 5 + 4 * c]) for c in range(width)]
            for r in range(height)]
    return width, height, rows


def read_xpm_rgba(text):
    """Rows of RGBA tuples from an XPM of one character a pixel; "None" is transparent black."""
    strings = re.findall(r'"([^"]*)"', re.sub(r"/\*.*?\*/", "", text, flags=re.S))
    width, height, colours, _ = map(int, strings[0].split())
    palette = {}
    for line in strings[1:1 + colours]:
        value = line[1:].split()[-1]
        palette[line[0]] = ((0, 0, 0, 0) if value.lower() == "none" else
                            tuple(bytes.fromhex(value[1:])) + (255,))
    return [[palette[key] for key in row] for row in strings[1 + colours:1 + colours + height]]


class InstalledFilesTest(unittest.TestCase):
    def test_the_menu_entry_starts_this_program_and_names_its_window_class_and_icon(self):
        entry = desktop_entry()
        self.assertEqual(prefix() / "bin" / entry["Exec"], Path(test_graylevel.PROGRAM))
        self.assertEqual(entry["StartupWMClass"], "graylevel")
        self.assertEqual(entry["Icon"], "graylevel")

    def test_the_themed_icon_is_the_main_icon_at_each_size_its_pixels_enlarged(self):
        main_icon = read_xpm_rgba(MAIN_ICON.read_text())
        side = len(main_icon)
        for size in (32, 48, 64, 128, 256):
            with self.subTest(size=size):
                icon = prefix() / f"share/icons/hicolor/{size}x{size}/apps/graylevel.png"
                width, height, rows = read_png_rgba(icon.read_bytes())
                self.assertEqual((width, height), (size, size))
                # Each pixel a copy of the one it covers, nothing blended.
                self.assertEqual(rows, [[main_icon[y * side // size][x * side // size]
                                         for x in range(size)] for y in range(size)])

    def test_the_appstream_description_launches_the_entry_and_shows_the_readme_screenshots(self):
        # Other packages' descriptions share the folder; ours is the one launching our entry.
        ours = [(path, component)
                for path in (prefix() / "share/metainfo").glob("*.metainfo.xml")
                for component in [ElementTree.parse(path).getroot()]
                if component.findtext("launchable") == "graylevel.desktop"]
        self.assertEqual(len(ours), 1, ours)
        metainfo, component = ours[0]
        self.assertEqual(metainfo.name, component.findtext("id") + ".metainfo.xml")
        images = [Path(image.text) for image in component.iter("image")]
        readme = (SOURCE_ROOT / "README.md").read_text()
        self.assertEqual({image.name for image in images},
                         set(re.findall(r"docs/screenshots/([\w-]+\.png)", readme)))
        for image in images:
            self.assertEqual(image.parent.parts[-2:], ("docs", "screenshots"))
            self.assertTrue((SOURCE_ROOT / "docs/screenshots" / image.name).is_file(), image)

    def test_the_manual_page_and_the_photograph_notice_are_installed(self):
        pages = list((prefix() / "share/man/man1").glob("graylevel.1*"))
        self.assertEqual(len(pages), 1, pages)
        self.assertTrue((prefix() / "share/doc/graylevel/NOTICE.md").is_file())


class InstalledProgramTest(MeasuredSessionTestCase):
    def test_the_window_converts_on_a_click_writes_the_file_and_closes(self):
        session = self.start_session()
        process = self.start_program(session)
        window = self.wait_for_form(session, process)
        _, window_class = re.findall(r'"([^"]*)"',
                                            session.property_text(window, "WM_CLASS"))
        self.assertEqual(window_class, desktop_entry()["StartupWMClass"])

        self.click_button(session, window)
        self.assertResultFile(expected_result_file())
        self.assertPicture(session, window, self.controls(session)["Image_temp"],
                           expected_gray(), "the gray image")

        self.close_and_expect_exit_code_zero(session, window, process)


if __name__ == "__main__":
    sys.exit(run((InstalledFilesTest, InstalledProgramTest), __doc__))
