#!/usr/bin/python3
"""A file signed with Authenticode is the file as built, signature aside: osslsigncode removes
the signature from a copy, and what is left must be the built file, but for what signing
rewrites by its nature. A program's PE checksum covers the signature and the signature is
aligned to eight bytes, so the checksum field and that padding are left out; a package's
compound file is rewritten around its new stream, so its tables, streams and summary
information are compared instead of its bytes.

    signed_as_built.py SIGNED BUILT

Prints what differs and exits 1 when anything does.
"""

import subprocess
import sys
import tempfile
from pathlib import Path

import pefile


def without_signature(signed, folder):
    unsigned = Path(folder) / ("unsigned" + Path(signed).suffix)
    subprocess.run(["osslsigncode", "remove-signature", "-in", str(signed), "-out", str(unsigned)],
                   check=True, capture_output=True)
    return unsigned


def program_problems(unsigned, built):
    data, expected = bytearray(unsigned.read_bytes()), bytearray(Path(built).read_bytes())
    padding = data[len(expected):]
    if len(padding) >= 8 or any(padding):
        return [f"{len(padding)} bytes more than the built program, not the signature's padding"]
    del data[len(expected):]
    header = pefile.PE(data=bytes(expected), fast_load=True).OPTIONAL_HEADER
    checksum = header.get_field_absolute_offset("CheckSum")
    for copy in (data, expected):
        copy[checksum:checksum + 4] = bytes(4)
    if data != expected:
        first = next(index for index, (a, b) in enumerate(zip(data, expected)) if a != b)
        return [f"differs from the built program at byte {first}"]
    return []


def msiinfo(folder, *arguments):
    return subprocess.run(["msiinfo", *map(str, arguments)], check=True, capture_output=True,
                          cwd=folder).stdout


def package_contents(package, folder):
    """Its summary information, tables and streams; exporting a table with binary columns
    (Icon) writes their files into the folder it runs in, so they are read from there too."""
    folder.mkdir()
    contents = {"summary information": msiinfo(folder, "suminfo", package)}
    for table in msiinfo(folder, "tables", package).decode().split():
        contents[f"table {table}"] = msiinfo(folder, "export", package, table)
    for stream in msiinfo(folder, "streams", package).decode().split():
        contents[f"stream {stream}"] = msiinfo(folder, "extract", package, stream)
    for file in folder.rglob("*"):
        if file.is_file():
            contents[f"binary {file.relative_to(folder)}"] = file.read_bytes()
    return contents


def package_problems(unsigned, built):
    have = package_contents(unsigned.resolve(), unsigned.parent / "unsigned-contents")
    expected = package_contents(Path(built).resolve(), unsigned.parent / "built-contents")
    return [f"{part} differs from the built package's" for part in sorted(set(have) | set(expected))
            if have.get(part) != expected.get(part)]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    signed, built = sys.argv[1:]
    with tempfile.TemporaryDirectory() as folder:
        unsigned = without_signature(signed, folder)
        check = package_problems if signed.lower().endswith(".msi") else program_problems
        problems = check(unsigned, built)
    for problem in problems:
        print(f"{signed}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
