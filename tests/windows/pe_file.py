#!/usr/bin/python3
"""What a Windows user's system reads from graylevel.exe before and while it starts, checked in
the file itself (so also for a program this machine cannot run): the machine, the GUI subsystem,
the security flags Windows expects of a program (address space layout randomisation, data
execution prevention, no section both writable and executable), DLLs the system has (the C++
runtime is linked in) and none that need not be loaded before the program runs, no link time and
no build folder in it, and the resources: the manifest, the version, the stored form TFORM1 and
the icon group MAINICON.

    pe_file.py PROGRAM --machine x86-64|i386 --version VERSION [--build-path PATH]...

Prints one line per problem and exits 1 when there is any. Runs on Debian's own interpreter,
where python3-pefile is installed.
"""

import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

MACHINES = {
    "x86-64": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"],
    "i386": pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"],
}

# DLLs every supported Windows has; anything else (libstdc++-6.dll, libgcc_s_*.dll,
# libwinpthread-1.dll) would have to travel with the program.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ntdll.dll", "ole32.dll", "oleacc.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "uxtheme.dll", "version.dll",
}
# Loaded by the program when a client first asks for what they do (accessibility, taskbar
# previews); imported, Windows would load them and run their start-up before the program's own.
LOADED_WHEN_ASKED_FOR = {"dwmapi.dll", "ole32.dll", "oleacc.dll", "oleaut32.dll"}
# The Universal CRT's API sets, which Windows 10 has and Windows 7 gets through its update.
SYSTEM_DLL_PREFIXES = ("api-ms-win-",)

RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_RCDATA = pefile.RESOURCE_TYPE["RT_RCDATA"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def resources(pe):
    """{type id: {name or id: [data of each language]}}; names are str, ids int."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.name is not None or not hasattr(type_entry, "directory"):
            continue
        named = found.setdefault(type_entry.id, {})
        for name_entry in type_entry.directory.entries:
            key = str(name_entry.name) if name_entry.name is not None else name_entry.id
            for language_entry in getattr(name_entry, "directory", None).entries:
                data = language_entry.data.struct
                named.setdefault(key, []).append(pe.get_data(data.OffsetToData, data.Size))
    return found


def one_resource(found, type_id, key, what):
    data = found.get(type_id, {}).get(key)
    if not data:
        return None, [f"no {what}"]
    if len(data) != 1:
        return None, [f"{what}: {len(data)} languages, expected one"]
    return data[0], []


def check_header(pe, machine):
    problems = []
    if pe.FILE_HEADER.Machine != MACHINES[machine]:
        problems.append(f"machine {pe.FILE_HEADER.Machine:#06x}, expected {machine} "
                        f"({MACHINES[machine]:#06x})")
    gui = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
    if pe.OPTIONAL_HEADER.Subsystem != gui:
        problems.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected the GUI ({gui})")
    if pe.FILE_HEADER.TimeDateStamp != 0:
        problems.append(f"a link time in the header ({pe.FILE_HEADER.TimeDateStamp}), "
                        "expected 0: two builds would differ")
    return problems


DYNAMIC_BASE = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"]
NX_COMPAT = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]
HIGH_ENTROPY_VA = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA"]
RELOCS_STRIPPED = pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]
SECTION_WRITE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"]
SECTION_EXECUTE = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]


def check_security_flags(pe, machine):
    """ASLR (which also needs the relocations kept), DEP, the 64-bit address space's full
    randomisation on x64, and no page both writable and executable."""
    problems = []
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    expected = {"DYNAMIC_BASE": DYNAMIC_BASE, "NX_COMPAT": NX_COMPAT}
    if machine == "x86-64":
        expected["HIGH_ENTROPY_VA"] = HIGH_ENTROPY_VA
    for name, flag in expected.items():
        if not flags & flag:
            problems.append(f"no {name} in the DLL characteristics ({flags:#06x})")
    if pe.FILE_HEADER.Characteristics & RELOCS_STRIPPED:
        problems.append("the relocations are stripped, so DYNAMIC_BASE cannot move the program")
    for section in pe.sections:
        if section.Characteristics & SECTION_WRITE and section.Characteristics & SECTION_EXECUTE:
            name = section.Name.rstrip(b"\0").decode("ascii", "replace")
            problems.append(f"section {name} is both writable and executable")
    return problems


def check_imports(pe):
    problems = []
    dlls = [entry.dll.decode("ascii", "replace")
            for name in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT")
            for entry in getattr(pe, name, [])]
    if not dlls:
        problems.append("no imported DLL at all, expected at least kernel32.dll")
    for dll in dlls:
        if dll.lower() in LOADED_WHEN_ASKED_FOR:
            problems.append(f"imports {dll}, which the program loads when it is first needed, "
                            "not on its way up")
        elif dll.lower() not in SYSTEM_DLLS and not dll.lower().startswith(SYSTEM_DLL_PREFIXES):
            problems.append(f"imports {dll}, which is not one of Windows' own DLLs")
    return problems


def check_manifest(found):
    data, problems = one_resource(found, RT_MANIFEST, 1, "application manifest (RT_MANIFEST 1)")
    if data is None:
        return problems
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        return [f"the manifest is not well-formed XML: {error}"]
    if root.tag != ASM_V1 + "assembly":
        return [f"the manifest's root is {root.tag}, expected {ASM_V1}assembly"]

    controls = [identity for identity in root.iter(ASM_V1 + "assemblyIdentity")
                if identity.get("name") == "Microsoft.Windows.Common-Controls"]
    if [identity.get("version") for identity in controls] != ["6.0.0.0"]:
        problems.append("the manifest asks for no Common Controls 6.0.0.0")

    levels = [(element.get("level"), element.get("uiAccess", "false"))
              for element in root.iter(ASM_V3 + "requestedExecutionLevel")]
    if levels != [("asInvoker", "false")]:
        problems.append(f"requested execution levels {levels}, expected asInvoker alone")

    systems = {element.get("Id", "").lower() for element in root.iter(COMPATIBILITY + "supportedOS")}
    for guid, name in SUPPORTED_OS.items():
        if guid not in systems:
            problems.append(f"the manifest does not declare {name} supported")

    # Per-monitor (v2) first; Windows 10 1607 falls back along the list, older systems read
    # dpiAware, where true/pm is per-monitor awareness.
    aware = [element.text.strip().lower() for element in root.iter(WINDOWS_SETTINGS_2005 + "dpiAware")]
    if aware != ["true/pm"]:
        problems.append(f"dpiAware {aware}, expected per-monitor awareness ('true/pm')")
    awareness = [[mode.strip().lower() for mode in element.text.split(",")]
                 for element in root.iter(WINDOWS_SETTINGS_2016 + "dpiAwareness")]
    if awareness != [["permonitorv2", "permonitor"]]:
        problems.append(f"dpiAwareness {awareness}, expected PerMonitorV2, then PerMonitor")
    return problems


def version_strings(pe):
    """The version resource's strings: {'ProductName': ..., ...}."""
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
    return strings


def check_version(pe, found, version):
    data, problems = one_resource(found, RT_VERSION, 1, "version resource (VERSIONINFO 1)")
    if data is None:
        return problems
    strings = version_strings(pe)
    expected = {"ProductName": "graylevel", "FileVersion": version, "ProductVersion": version,
                "OriginalFilename": "graylevel.exe", "InternalName": "graylevel.exe"}
    for key, value in expected.items():
        if strings.get(key) != value:
            problems.append(f"version resource: {key} is {strings.get(key)!r}, expected {value!r}")
    for key in ("FileDescription", "CompanyName", "LegalCopyright"):
        if not strings.get(key, "").strip():
            problems.append(f"version resource: no {key}")

    numbers = [int(part) for part in version.split(".")] + [0, 0, 0]
    most, least = (numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]
    fixed = getattr(pe, "VS_FIXEDFILEINFO", [None])[0]
    if fixed is None:
        problems.append("version resource: no fixed file information")
    elif (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS,
          fixed.ProductVersionLS) != (most, least, most, least):
        problems.append(f"version resource: the numeric versions do not say {version}")
    return problems


def check_form_and_icon(found):
    form, problems = one_resource(found, RT_RCDATA, "TFORM1", "stored form (RCDATA TFORM1)")
    if form is not None and not form.startswith(b"TPF0"):
        problems.append("RCDATA TFORM1 is not a binary form stream (no TPF0)")

    group, more = one_resource(found, RT_GROUP_ICON, "MAINICON", "icon group MAINICON")
    problems += more
    if group is not None:
        # GRPICONDIR: reserved, type 1, count; then 14-byte entries ending in the icon's id.
        if len(group) < 6:
            return problems + ["icon group MAINICON is cut short"]
        _, kind, count = struct.unpack_from("<HHH", group)
        if kind != 1 or count == 0 or len(group) != 6 + 14 * count:
            return problems + [f"icon group MAINICON: type {kind}, {count} icons in "
                               f"{len(group)} bytes"]
        for index in range(count):
            icon_id, = struct.unpack_from("<H", group, 6 + 14 * index + 12)
            if icon_id not in found.get(RT_ICON, {}):
                problems.append(f"icon group MAINICON names icon {icon_id}, which is missing")
    return problems


def check_build_paths(data, build_paths):
    problems = []
    for path in build_paths:
        for encoding in ("utf-8", "utf-16-le"):
            if path.encode(encoding) in data:
                problems.append(f"the build folder {path} is in the file ({encoding})")
    return problems


def problems(data, machine, version, build_paths=()):
    """Everything wrong with the PE file data, one sentence each; empty when all is well."""
    try:
        pe = pefile.PE(data=data, fast_load=False)
    except pefile.PEFormatError as error:
        return [f"not a PE file: {error}"]
    found = resources(pe)
    return (check_header(pe, machine) + check_security_flags(pe, machine) + check_imports(pe) + check_manifest(found) +
            check_version(pe, found, version) + check_form_and_icon(found) +
            check_build_paths(data, build_paths))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--build-path", action="append", default=[],
                        help="a folder the build ran in, which must not be in the file")
    arguments = parser.parse_args()
    with open(arguments.program, "rb") as file:
        data = file.read()
    found = problems(data, arguments.machine, arguments.version, arguments.build_path)
    for problem in found:
        print(f"{arguments.program}: {problem}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
