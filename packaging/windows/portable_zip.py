#!/usr/bin/python3
"""The portable zip of the Windows program: one folder holding the program, its licence, the
notice of the photograph it shows and a short read-me, for users who run it without installing it. The same inputs give the same bytes:
entries in a fixed order, each dated the day of the version, with fixed attributes.

    portable_zip.py OUTPUT PROGRAM IDENTITY_JSON LICENCE NOTICE ARCHITECTURE
"""

import json
import sys
import zipfile
from pathlib import Path

READ_ME = """\
{name} {version}, {which}

{description}.

This is the portable copy: it needs no installation, and it writes nothing but its picture.
Unpack the folder anywhere you may write to and start graylevel.exe. The button turns the
photograph into a gray image and writes it as Image_Test01.bmp into the folder the program
works in: this folder when graylevel.exe is started from it by a double-click.
To remove it, delete the folder.

Windows 7 or later. The installer (graylevel-{version}-{architecture}.msi) does the same and
adds a Start-menu entry that works in your Pictures folder.

LICENCE.txt says under which terms the program comes, NOTICE.txt those of the photograph it
shows.
Home: {homepage_url}
"""

# Files from Windows: regular, read and write for the owner, read for others, as an archiver
# on Unix would write them; no Unix owner or time beyond the entry's own date.
FILE_ATTRIBUTES = (0o100644 << 16)


def windows_text(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def entry(archive, name, data, date):
    info = zipfile.ZipInfo(name, date_time=date)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 3
    info.external_attr = FILE_ATTRIBUTES
    archive.writestr(info, data, compresslevel=9)


def main():
    if len(sys.argv) != 7:
        print(__doc__, file=sys.stderr)
        return 2
    output, program, identity_file, licence, notice, architecture = sys.argv[1:]
    identity = json.loads(Path(identity_file).read_text(encoding="utf-8"))
    year, month, day = (int(part) for part in identity["release_date"].split("-"))
    date = (year, month, day, 0, 0, 0)
    folder = f"{identity['name']}-{identity['version']}-{architecture}"
    which = ("the 64-bit program, for 64-bit Windows" if architecture == "x64" else
             "the 32-bit program, for 32-bit or 64-bit Windows")
    read_me = READ_ME.format(which=which, architecture=architecture, **identity)
    partial = Path(output + ".partial")
    with zipfile.ZipFile(partial, "w") as archive:
        entry(archive, f"{folder}/graylevel.exe", Path(program).read_bytes(), date)
        entry(archive, f"{folder}/LICENCE.txt",
              windows_text(Path(licence).read_text(encoding="utf-8")), date)
        entry(archive, f"{folder}/NOTICE.txt",
              windows_text(Path(notice).read_text(encoding="utf-8")), date)
        entry(archive, f"{folder}/README.txt", windows_text(read_me), date)
    partial.replace(output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
