#!/usr/bin/python3
"""What Windows Installer's validation rules ask of a package that installs into one user's
profile, checked in the package's tables (read with msitools' msiinfo), so that the package
keeps to them without Microsoft's validation tools:

  ICE38  a component in the profile is kept by a value under HKEY_CURRENT_USER
  ICE43  so is a component with a non-advertised shortcut, by a value of its own
  ICE57  no component mixes per-user and per-machine data
  ICE61  the Upgrade table: each row's property public, secure, not pre-set and its own; its
         versions valid and in order; and no row removes a version of this product (its own
         upgrade code) as new as this one or newer
  ICE64  every folder the package makes in the profile is removed with it (RemoveFile)
  ICE91  no file, .ini file or shortcut goes into a folder that is per-user whatever ALLUSERS
         says, as Microsoft's rule has it: whatever the launch conditions, for a per-machine
         installation would not give them to the machine's other users
  SEQUENCE  an upgrade that removes another product (the same program of the other
         architecture, an older version) removes it right after InstallValidate, before
         anything of this one is installed: removed later, it would take the program and the
         shortcut the two share with it

    msi_tables.py PACKAGE

Prints one line per problem, each starting with the rule's name, and exits 1 when there is any.
"""

import subprocess
import sys

TABLES = ("Component", "Directory", "Registry", "RemoveFile", "Shortcut", "File", "IniFile",
          "Feature", "LaunchCondition", "Property", "Upgrade", "InstallExecuteSequence")

HKCR, HKCU, HKLM, HKU, EITHER = 0, 1, 2, 3, -1
REGISTRY_KEY_PATH = 0x4
# The Upgrade table's Attributes.
ONLY_DETECT, VERSION_MAX_INCLUSIVE = 0x2, 0x200

# Folders in the user's profile in a per-user installation.
PROFILE_FOLDERS = {
    "AdminToolsFolder", "AppDataFolder", "DesktopFolder", "FavoritesFolder",
    "LocalAppDataFolder", "MyPicturesFolder", "NetHoodFolder", "PersonalFolder",
    "PrintHoodFolder", "ProgramMenuFolder", "RecentFolder", "SendToFolder", "StartMenuFolder",
    "StartupFolder", "TemplateFolder",
}
# Those that stay the installing user's even in a per-machine installation.
PER_USER_ONLY_FOLDERS = {
    "AppDataFolder", "FavoritesFolder", "NetHoodFolder", "PersonalFolder", "PrintHoodFolder",
    "RecentFolder", "SendToFolder", "MyPicturesFolder", "LocalAppDataFolder",
}


def read_tables(package):
    """{table: [row as {column: text}]}, with an empty list for a table the package lacks."""
    present = set(subprocess.run(["msiinfo", "tables", str(package)], check=True,
                                 capture_output=True, text=True).stdout.split())
    tables = {}
    for table in TABLES:
        tables[table] = []
        if table not in present:
            continue
        lines = subprocess.run(["msiinfo", "export", str(package), table], check=True,
                               capture_output=True, text=True).stdout.splitlines()
        # The column names, their types, the table's name and keys, then the rows.
        columns = lines[0].split("\t")
        for line in lines[3:]:
            if line:
                tables[table].append(dict(zip(columns, line.split("\t"))))
    return tables


class Package:
    def __init__(self, tables):
        self.tables = tables
        self.parents = {row["Directory"]: row["Directory_Parent"] for row in tables["Directory"]}
        self.registry = {row["Registry"]: row for row in tables["Registry"]}
        self.features = {row["Feature"] for row in tables["Feature"]}

    def ancestry(self, directory):
        seen = []
        while directory and directory not in seen:
            seen.append(directory)
            directory = self.parents.get(directory)
        return seen

    def in_profile(self, directory, folders=PROFILE_FOLDERS):
        return any(folder in folders for folder in self.ancestry(directory))

    def components(self):
        return {row["Component"]: row for row in self.tables["Component"]}

    def hkcu_key_path_problem(self, component, own=False):
        """Why the component is not kept by a value under HKCU, or None."""
        if not int(component["Attributes"] or 0) & REGISTRY_KEY_PATH:
            return "is kept by a file, not by a registry value under HKCU"
        value = self.registry.get(component["KeyPath"])
        if value is None:
            return f"has no registry value {component['KeyPath']!r} to be kept by"
        if int(value["Root"]) != HKCU:
            return f"is kept by a registry value under root {value['Root']}, not HKCU"
        if own and value["Component_"] != component["Component"]:
            return f"is kept by the value {value['Registry']} of another component"
        return None

    def non_advertised_shortcuts(self):
        return [row for row in self.tables["Shortcut"] if row["Target"] not in self.features]


def ice38(package):
    problems = []
    for name, component in package.components().items():
        if package.in_profile(component["Directory_"]):
            problem = package.hkcu_key_path_problem(component)
            if problem:
                problems.append(f"component {name} installs to the user profile but {problem}")
    return problems


def ice43(package):
    problems = []
    components = package.components()
    for shortcut in package.non_advertised_shortcuts():
        problem = package.hkcu_key_path_problem(components[shortcut["Component_"]], own=True)
        if problem:
            problems.append(f"component {shortcut['Component_']} has the non-advertised "
                            f"shortcut {shortcut['Shortcut']} but {problem}")
    return problems


def ice57(package):
    kinds = {name: {} for name in package.components()}

    def note(component, kind, what):
        kinds.setdefault(component, {}).setdefault(kind, []).append(what)

    roots = {HKCU: "per-user", HKLM: "per-machine", HKCR: "per-machine", HKU: "per-machine",
             EITHER: "per-user or per-machine"}
    for row in package.tables["Registry"]:
        note(row["Component_"], roots[int(row["Root"])], f"registry value {row['Registry']}")
    components = package.components()
    for row in package.tables["File"]:
        directory = components[row["Component_"]]["Directory_"]
        note(row["Component_"], "per-user" if package.in_profile(directory) else "per-machine",
             f"file {row['File']}")
    for row in package.non_advertised_shortcuts():
        note(row["Component_"],
             "per-user" if package.in_profile(row["Directory_"]) else "per-machine",
             f"shortcut {row['Shortcut']}")
    return [f"component {name} mixes " + " and ".join(f"{kind} data ({', '.join(what)})"
                                                     for kind, what in sorted(found.items()))
            for name, found in kinds.items() if len(found) > 1]


def ice64(package):
    removed = {row["DirProperty"] for row in package.tables["RemoveFile"] if not row["FileName"]}
    return [f"the folder {directory} is in the user profile but not in the RemoveFile table"
            for directory in package.parents
            if directory not in PROFILE_FOLDERS and package.in_profile(directory)
            and directory not in removed]


def product_version(text):
    """A version as Windows Installer compares product versions: major.minor.build, at most
    255.255.65535, a fourth field allowed and ignored; None when it is none."""
    fields = text.split(".")
    if not 1 <= len(fields) <= 4 or not all(field.isdigit() for field in fields):
        return None
    numbers = [int(field) for field in fields[:3]] + [0] * (3 - min(len(fields), 3))
    if numbers[0] > 255 or numbers[1] > 255 or numbers[2] > 65535:
        return None
    return tuple(numbers)


def ice61(package):
    problems = []
    properties = {row["Property"]: row["Value"] for row in package.tables["Property"]}
    secure = set(properties.get("SecureCustomProperties", "").split(";"))
    own_code = properties.get("UpgradeCode", "").upper()
    current = product_version(properties.get("ProductVersion", ""))
    seen = set()
    for row in package.tables["Upgrade"]:
        name = row["ActionProperty"]
        if name in properties:
            problems.append(f"{name} is set in the Property table")
        if name != name.upper():
            problems.append(f"{name} is not a public property (it has lower-case letters)")
        if name not in secure:
            problems.append(f"{name} is not in SecureCustomProperties")
        if name in seen:
            problems.append(f"{name} is the property of more than one row")
        seen.add(name)
        low, high = row["VersionMin"], row["VersionMax"]
        for text in (low, high):
            if text and product_version(text) is None:
                problems.append(f"{name}: {text} is not a valid product version")
        if (low and high and product_version(low) and product_version(high)
                and product_version(high) < product_version(low)):
            problems.append(f"{name}: the maximum {high} is less than the minimum {low}")
        attributes = int(row["Attributes"] or 0)
        if row["UpgradeCode"].upper() != own_code or attributes & ONLY_DETECT:
            continue
        if not high:
            problems.append(f"{name} removes this product with no maximum version: it would "
                            "remove newer versions")
        elif product_version(high) and current and (
                product_version(high) > current or
                (product_version(high) == current and attributes & VERSION_MAX_INCLUSIVE)):
            problems.append(f"{name} removes this product up to {high}"
                            f"{' inclusive' if attributes & VERSION_MAX_INCLUSIVE else ''}: "
                            f"not only versions older than {properties['ProductVersion']}")
    return problems


def ice91(package):
    components = package.components()
    placed = ([(f"file {row['File']}", components[row["Component_"]]["Directory_"])
               for row in package.tables["File"]] +
              [(f"ini file {row['IniFile']}", row["DirProperty"])
               for row in package.tables["IniFile"]] +
              [(f"shortcut {row['Shortcut']}", row["Directory_"])
               for row in package.tables["Shortcut"]])
    return [f"{what} goes into {directory}, which is per-user whatever ALLUSERS says"
            for what, directory in placed
            if package.in_profile(directory, PER_USER_ONLY_FOLDERS)]


def sequence(package):
    removing = [row["ActionProperty"] for row in package.tables["Upgrade"]
                if not int(row["Attributes"] or 0) & ONLY_DETECT]
    if not removing:
        return []
    actions = sorted((int(row["Sequence"]), row["Action"])
                     for row in package.tables["InstallExecuteSequence"]
                     if row["Sequence"] and int(row["Sequence"]) > 0)
    names = [action for _, action in actions]
    if "RemoveExistingProducts" not in names:
        return [f"{', '.join(removing)} find products to remove, but RemoveExistingProducts is "
                "not in InstallExecuteSequence"]
    if "InstallValidate" not in names:
        return ["InstallValidate is not in InstallExecuteSequence"]
    after = names[names.index("InstallValidate") + 1:]
    if not after or after[0] != "RemoveExistingProducts":
        place = names.index("RemoveExistingProducts")
        before = f"after {names[place - 1]}" if place > 0 else "first"
        return [f"RemoveExistingProducts comes {before}, not right after InstallValidate: the "
                "products it removes would take what this one has installed"]
    return []


RULES = {"ICE38": ice38, "ICE43": ice43, "ICE57": ice57, "ICE61": ice61, "ICE64": ice64,
         "ICE91": ice91, "SEQUENCE": sequence}


def problems(tables):
    """Every broken rule, one sentence each starting with the rule's name."""
    package = Package(tables)
    return [f"{rule}: {problem}" for rule, check in RULES.items() for problem in check(package)]


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(read_tables(sys.argv[1]))
    for problem in found:
        print(f"{sys.argv[1]}: {problem}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
