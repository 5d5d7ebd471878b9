#!/usr/bin/python3
"""The built Windows program passes pe_file.py's checks, and each check fails on a copy that
lost what it checks for.

    test_pe_file.py PROGRAM MACHINE VERSION SOURCE_DIR BUILD_DIR [unittest arguments]
"""

import json
import re
import sys
import unittest
from pathlib import Path

import pefile

import pe_file

PROGRAM = MACHINE = VERSION = None
BUILD_PATHS = ()


def load():
    return pefile.PE(data=Path(PROGRAM).read_bytes())


def retype_resource(type_id):
    """The copy's resources of type_id under another type: to Windows they are gone."""

    def mutate(pe):
        entry = next(entry for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries
                     if entry.name is None and entry.id == type_id)
        entry.struct.Name = 0x7F00
        return pe.write()

    return mutate


def rename_resource(type_id, old, new):
    """The named resource's name changed in place (same length)."""

    def mutate(pe):
        data = bytearray(pe.write())
        at = data.find(len(old).to_bytes(2, "little") + old.encode("utf-16-le"))
        assert at >= 0, f"{old} not found"
        data[at + 2:at + 2 + 2 * len(new)] = new.encode("utf-16-le")
        return bytes(data)

    return mutate


def replace_bytes(old, new, encoding="utf-8"):
    def mutate(pe):
        data = pe.write()
        old_bytes, new_bytes = old.encode(encoding), new.encode(encoding)
        assert len(old_bytes) == len(new_bytes) and old_bytes in data, old
        return data.replace(old_bytes, new_bytes)

    return mutate


def set_field(header, field, value):
    def mutate(pe):
        setattr(getattr(pe, header), field, value)
        return pe.write()

    return mutate


def change_flags(header, field, add=0, remove=0):
    def mutate(pe):
        structure = getattr(pe, header)
        setattr(structure, field, (getattr(structure, field) | add) & ~remove)
        return pe.write()

    return mutate


def clear_dll_characteristic(name):
    return change_flags("OPTIONAL_HEADER", "DllCharacteristics",
                        remove=pefile.DLL_CHARACTERISTICS[name])


def make_first_section_writable(pe):
    """The code section (the first, executable one) becomes writable as well."""
    pe.sections[0].Characteristics |= pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"]
    return pe.write()


def rename_import(pe, entry, name):
    """The imported DLL's name becomes name, which must not be longer."""
    pe.set_bytes_at_rva(entry.struct.Name, name.encode("ascii") + b"\0")
    return pe.write()


def rename_first_import(pe):
    """The first DLL imported becomes another one of the same name length, as a runtime DLL
    would appear if the runtime were no longer linked in."""
    entry = pe.DIRECTORY_ENTRY_IMPORT[0]
    return rename_import(pe, entry, "lib" + "x" * (len(entry.dll) - 7) + ".dll")


def import_ole32(pe):
    """The user32 import becomes ole32 (the same name length), as if COM were imported again."""
    entry = next(e for e in pe.DIRECTORY_ENTRY_IMPORT if e.dll.lower() == b"user32.dll")
    return rename_import(pe, entry, "ole32.dll")


def append_build_path(pe):
    return pe.write() + BUILD_PATHS[0].encode("utf-8")


# Each copy lacks one thing; the check must name it.
DAMAGE = {
    "another machine": (set_field("FILE_HEADER", "Machine", 0x01C4), r"machine 0x01c4"),
    "the console subsystem": (set_field("OPTIONAL_HEADER", "Subsystem", 3), r"subsystem 3"),
    "a link time": (set_field("FILE_HEADER", "TimeDateStamp", 0x65000000), r"link time"),
    "no ASLR": (clear_dll_characteristic("IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"),
                r"no DYNAMIC_BASE"),
    "no DEP": (clear_dll_characteristic("IMAGE_DLLCHARACTERISTICS_NX_COMPAT"), r"no NX_COMPAT"),
    "stripped relocations": (change_flags("FILE_HEADER", "Characteristics",
                                          add=pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]),
                             r"relocations are stripped"),
    "a writable code section": (make_first_section_writable, r"both writable and executable"),
    "a runtime DLL": (rename_first_import, r"imports libx+\.dll"),
    "COM imported": (import_ole32, r"imports ole32\.dll, which the program loads when"),
    "no manifest": (retype_resource(pefile.RESOURCE_TYPE["RT_MANIFEST"]),
                    r"no application manifest"),
    "a manifest asking for more rights": (replace_bytes('"asInvoker"', '"asAdmin__"'),
                                          r"requested execution levels"),
    "a manifest without Windows 7": (
        replace_bytes("35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                      "00000000-5d96-4fbd-8e2d-a2440225f93a"), r"Windows 7 supported"),
    "a manifest without per-monitor fallback": (
        replace_bytes(">true/pm</dpiAware>", ">true/xx</dpiAware>"), r"dpiAware"),
    "a manifest aware of the system only": (
        replace_bytes(">PerMonitorV2, PerMonitor<", ">System,       PerMonitor<"),
        r"dpiAwareness"),
    "no Common Controls 6": (replace_bytes('version="6.0.0.0"', 'version="5.8.0.0"'),
                             r"Common Controls"),
    "no version resource": (retype_resource(pefile.RESOURCE_TYPE["RT_VERSION"]),
                            r"no version resource"),
    "another original file name": (replace_bytes("graylevel.exe", "graylevel.com", "utf-16-le"),
                                   r"OriginalFilename is 'graylevel.com'"),
    "no stored form": (rename_resource(pefile.RESOURCE_TYPE["RT_RCDATA"], "TFORM1", "TFORM2"),
                       r"no stored form"),
    "no icon group": (retype_resource(pefile.RESOURCE_TYPE["RT_GROUP_ICON"]),
                      r"no icon group MAINICON"),
    "no icons behind the group": (retype_resource(pefile.RESOURCE_TYPE["RT_ICON"]),
                                  r"MAINICON names icon \d+, which is missing"),
    "a build folder": (append_build_path, r"the build folder"),
}


class PeFileTest(unittest.TestCase):
    def test_the_built_program_passes(self):
        self.assertEqual(pe_file.problems(Path(PROGRAM).read_bytes(), MACHINE, VERSION,
                                          BUILD_PATHS), [])

    def test_a_copy_that_lost_one_thing_fails_naming_it(self):
        for what, (damage, expected) in DAMAGE.items():
            with self.subTest(what):
                found = pe_file.problems(damage(load()), MACHINE, VERSION, BUILD_PATHS)
                self.assertTrue(any(re.search(expected, problem) for problem in found),
                                f"{expected!r} not in {found}")

    def test_a_64_bit_program_without_high_entropy_aslr_fails(self):
        damaged = clear_dll_characteristic("IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA")(load())
        found = pe_file.problems(damaged, MACHINE, VERSION, BUILD_PATHS)
        # The 32-bit address space has no high-entropy layout to ask for.
        expected = ["HIGH_ENTROPY_VA"] if MACHINE == "x86-64" else []
        self.assertEqual([name for name in ("HIGH_ENTROPY_VA",)
                          if any(name in problem for problem in found)], expected, found)

    def test_a_program_of_another_version_fails(self):
        found = pe_file.problems(Path(PROGRAM).read_bytes(), MACHINE, VERSION + ".1", BUILD_PATHS)
        self.assertTrue(any("ProductVersion" in problem for problem in found), found)
        self.assertTrue(any("numeric versions" in problem for problem in found), found)

    def test_the_version_resource_says_what_the_programs_identity_says(self):
        identity = json.loads(Path(BUILD_PATHS[1], "program-identity.json").read_text())
        strings = pe_file.version_strings(load())
        self.assertEqual({key: strings.get(key) for key in ("ProductName", "ProductVersion",
                                                            "FileDescription", "CompanyName",
                                                            "LegalCopyright")},
                         {"ProductName": identity["name"], "ProductVersion": identity["version"],
                          "FileDescription": identity["description"],
                          "CompanyName": identity["publisher"],
                          "LegalCopyright": identity["copyright"]})


if __name__ == "__main__":
    if len(sys.argv) < 6:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    PROGRAM, MACHINE, VERSION = sys.argv[1:4]
    BUILD_PATHS = tuple(sys.argv[4:6])
    unittest.main(argv=[sys.argv[0], *sys.argv[6:]], verbosity=2)
