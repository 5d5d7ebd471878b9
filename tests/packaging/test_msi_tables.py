#!/usr/bin/python3
"""A built Windows Installer package keeps the rules msi_tables.py checks and says what the
program's identity says; each rule fails, naming itself, on a copy of the tables that breaks it.

    test_msi_tables.py PACKAGE IDENTITY_JSON [unittest arguments]

IDENTITY_JSON is the build's program-identity.json (resources/ProgramFiles.cmake).
"""

import copy
import json
import sys
import unittest
from pathlib import Path

import msi_tables

PACKAGE = IDENTITY = None
TABLES = None


def setUpModule():
    global TABLES
    TABLES = msi_tables.read_tables(PACKAGE)


def row(tables, table, column, value):
    return next(entry for entry in tables[table] if entry[column] == value)


def component_of(tables, table, key_column, key):
    return row(tables, table, key_column, key)["Component_"]


def shortcut_component(tables):
    return row(tables, "Component", "Component",
               component_of(tables, "Shortcut", "Shortcut", "StartMenuShortcut"))


def keep_the_shortcut_by_its_folder(tables):
    shortcut_component(tables).update(Attributes="0", KeyPath="")


def keep_the_shortcut_by_another_components_value(tables):
    tables["Registry"].append({
        "Registry": "ProgramValue", "Root": "1", "Key": "Software\\graylevel", "Name": "Program",
        "Value": "#1", "Component_": component_of(tables, "File", "File", "graylevel.exe")})
    shortcut_component(tables)["KeyPath"] = "ProgramValue"


def add_a_machine_value_to_the_shortcut(tables):
    tables["Registry"].append({
        "Registry": "MachineValue", "Root": "2", "Key": "Software\\graylevel", "Name": "Path",
        "Value": "[INSTALLFOLDER]", "Component_": shortcut_component(tables)["Component"]})


def make_a_start_menu_folder_that_stays(tables):
    tables["Directory"].append({"Directory": "StartMenuSubfolder",
                                "Directory_Parent": "ProgramMenuFolder", "DefaultDir": "graylevel"})


def remove_the_same_version(tables):
    """What lets a package replace the other architecture's of the same version, written as a
    row on the product's own upgrade code: no maximum, so it would remove newer ones too."""
    properties = {entry["Property"]: entry["Value"] for entry in tables["Property"]}
    tables["Upgrade"].append({
        "UpgradeCode": properties["UpgradeCode"], "VersionMin": properties["ProductVersion"],
        "VersionMax": "", "Language": "", "Attributes": "256", "Remove": "",
        "ActionProperty": "SAME_VERSION_DETECTED"})


def put_the_program_into_local_app_data(tables):
    """The program under the user's own LocalAppDataFolder\\Programs, which stays the installing
    user's in a per-machine installation."""
    install_folder = row(tables, "Component", "Component",
                         component_of(tables, "File", "File", "graylevel.exe"))["Directory_"]
    tables["Directory"] += [
        {"Directory": "LocalAppDataFolder", "Directory_Parent": "TARGETDIR", "DefaultDir": "."},
        {"Directory": "UserProgramsFolder", "Directory_Parent": "LocalAppDataFolder",
         "DefaultDir": "Programs"}]
    row(tables, "Directory", "Directory", install_folder)["Directory_Parent"] = \
        "UserProgramsFolder"


def remove_the_old_product_after_installing(tables):
    """The old product removed once the new one is in, as an upgrade scheduled after
    InstallFinalize does it."""
    finalize = int(row(tables, "InstallExecuteSequence", "Action", "InstallFinalize")["Sequence"])
    row(tables, "InstallExecuteSequence", "Action",
        "RemoveExistingProducts")["Sequence"] = str(finalize + 1)


# Each copy breaks one rule; the check must name it.
BROKEN = {
    "ICE38": keep_the_shortcut_by_its_folder,
    "ICE43": keep_the_shortcut_by_another_components_value,
    "ICE57": add_a_machine_value_to_the_shortcut,
    "ICE61": remove_the_same_version,
    "ICE64": make_a_start_menu_folder_that_stays,
    "ICE91": put_the_program_into_local_app_data,
    "SEQUENCE": remove_the_old_product_after_installing,
}


class MsiTablesTest(unittest.TestCase):
    def test_the_built_package_keeps_the_rules(self):
        self.assertEqual(msi_tables.problems(TABLES), [])

    def test_a_copy_that_breaks_a_rule_fails_naming_it(self):
        for rule, damage in BROKEN.items():
            with self.subTest(rule):
                tables = copy.deepcopy(TABLES)
                damage(tables)
                found = msi_tables.problems(tables)
                self.assertTrue(any(problem.startswith(rule + ": ") for problem in found),
                                f"{rule} not in {found}")

    def test_the_package_says_what_the_programs_identity_says(self):
        properties = {entry["Property"]: entry["Value"] for entry in TABLES["Property"]}
        self.assertEqual({name: properties.get(name) for name in
                          ("ProductName", "ProductVersion", "Manufacturer")},
                         {"ProductName": IDENTITY["name"], "ProductVersion": IDENTITY["version"],
                          "Manufacturer": IDENTITY["publisher"]})
        self.assertEqual(row(TABLES, "Shortcut", "Shortcut", "StartMenuShortcut")["Description"],
                         IDENTITY["description"])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    PACKAGE = sys.argv[1]
    IDENTITY = json.loads(Path(sys.argv[2]).read_text())
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
