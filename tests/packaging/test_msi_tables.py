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


def keep_program_by_its_file(tables):
    program = row(tables, "Component", "Component", component_of(tables, "File", "File",
                                                                  "graylevel.exe"))
    program.update(Attributes="0", KeyPath="graylevel.exe")


def keep_shortcut_by_another_components_value(tables):
    shortcut = row(tables, "Component", "Component",
                   component_of(tables, "Shortcut", "Shortcut", "StartMenuShortcut"))
    other = next(value for value in tables["Registry"]
                 if value["Component_"] != shortcut["Component"])
    shortcut["KeyPath"] = other["Registry"]


def add_a_machine_value_to_the_program(tables):
    tables["Registry"].append({
        "Registry": "MachineValue", "Root": "2", "Key": "Software\\graylevel", "Name": "Path",
        "Value": "[INSTALLFOLDER]",
        "Component_": component_of(tables, "File", "File", "graylevel.exe")})


def keep_the_programs_folder(tables):
    tables["RemoveFile"] = [entry for entry in tables["RemoveFile"]
                            if entry["DirProperty"] != "UserProgramsFolder"]


def allow_a_per_machine_installation(tables):
    tables["LaunchCondition"] = [entry for entry in tables["LaunchCondition"]
                                 if "ALLUSERS" not in entry["Condition"]]


# Each copy breaks one rule; the check must name it.
BROKEN = {
    "ICE38": keep_program_by_its_file,
    "ICE43": keep_shortcut_by_another_components_value,
    "ICE57": add_a_machine_value_to_the_program,
    "ICE64": keep_the_programs_folder,
    "ICE91": allow_a_per_machine_installation,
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
