#!/usr/bin/python3
"""The program's identity (resources/Program.cmake) is what every package says: the Debian
files, which are written by hand, and the AppStream description made from it; and a release
build refuses the placeholder publisher and copyright. (The Windows version resource and the
MSI are checked against the same identity by tests/windows/test_pe_file.py and
test_msi_tables.py.)

    test_program_identity.py SOURCE_DIR BUILD_DIR [unittest arguments]
"""

import email.utils
import json
import re
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SOURCE = BUILD = IDENTITY = None


def debian_fields(paragraph):
    """The fields of a paragraph of a Debian control-style file."""
    fields, name = {}, None
    for line in paragraph.splitlines():
        if line[:1].isspace() and name:
            fields[name] += "\n" + line.strip()
        elif ":" in line:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


class DebianFilesTest(unittest.TestCase):
    def test_the_changelog_gives_the_version_and_its_day(self):
        changelog = (SOURCE / "debian" / "changelog").read_text()
        first = re.match(r"(\S+) \(([^)]+)\)", changelog)
        self.assertEqual((first.group(1), first.group(2).split("-")[0]),
                         (IDENTITY["name"], IDENTITY["version"]))
        signed = re.search(r"^ -- (.+?) <[^>]+>  (.+)$", changelog, re.MULTILINE)
        self.assertEqual(signed.group(1), IDENTITY["developers"])
        day = email.utils.parsedate_to_datetime(signed.group(2)).date().isoformat()
        self.assertEqual(day, IDENTITY["release_date"])

    def test_the_control_file_names_and_describes_the_program(self):
        control = (SOURCE / "debian" / "control").read_text().split("\n\n")
        source = debian_fields(control[0])
        binary = debian_fields(control[1])
        self.assertEqual(source["Source"], IDENTITY["name"])
        self.assertEqual(source["Maintainer"].split(" <")[0], IDENTITY["developers"])
        self.assertEqual(binary["Package"], IDENTITY["name"])
        synopsis = binary["Description"].split("\n")[0]
        description = IDENTITY["description"]
        self.assertEqual(synopsis, description[0].lower() + description[1:])

    def test_the_copyright_file_names_the_program_and_its_developers(self):
        text = (SOURCE / "debian" / "copyright").read_text()
        self.assertEqual(debian_fields(text.split("\n\n")[0])["Upstream-Name"], IDENTITY["name"])
        self.assertIn(f"Copyright: {IDENTITY['release_date'][:4]} {IDENTITY['developers']}", text)


def licence_found(text, folder):
    """What Debian's licensecheck reads the text as."""
    file = Path(folder) / "text"
    file.write_text(text)
    result = subprocess.run(["licensecheck", "--machine", str(file)], capture_output=True,
                            text=True, check=True, timeout=60)
    return result.stdout.split("\t")[1].strip()


class LicenceTest(unittest.TestCase):
    """The licence is said once in LICENSE; debian/copyright carries its text and the
    photograph's licence in full, as licensecheck reads them, and the AppStream data names both."""

    def licence_paragraphs(self):
        text = (SOURCE / "debian" / "copyright").read_text()
        return {fields["License"].split("\n")[0]: fields["License"].split("\n", 1)[1]
                for fields in map(debian_fields, text.split("\n\n"))
                if "License" in fields and "Files" not in fields}

    def test_licence_file_is_mit_and_names_the_developers_and_the_year(self):
        text = (SOURCE / "LICENSE").read_text()
        self.assertIn(f"Copyright (c) {IDENTITY['release_date'][:4]} {IDENTITY['developers']}",
                      text)
        with tempfile.TemporaryDirectory() as folder:
            self.assertEqual(licence_found(text, folder), "MIT License")

    def test_copyright_file_holds_each_licence_text_in_full(self):
        paragraphs = self.licence_paragraphs()
        self.assertEqual(sorted(paragraphs), ["CC-BY-2.0", "Expat"])
        expected = {"Expat": "MIT License", "CC-BY-2.0": "Creative Commons Attribution 2.0"}
        for name, body in paragraphs.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                self.assertEqual(licence_found(body.replace("\n.\n", "\n\n"), folder),
                                 expected[name])
        # The permission and the disclaimer, word for word.
        licence = (SOURCE / "LICENSE").read_text().split("\n\n", 2)[2]
        self.assertEqual(paragraphs["Expat"].replace("\n.\n", " ").split(), licence.split())

    def test_appstream_names_the_programs_and_the_photographs_licence(self):
        root = ElementTree.parse(BUILD / f"{IDENTITY['appstream_id']}.metainfo.xml").getroot()
        self.assertEqual(root.findtext("project_license"), "MIT AND CC-BY-2.0")
        self.assertEqual(IDENTITY["project_license"], "MIT AND CC-BY-2.0")


class AppStreamTest(unittest.TestCase):
    def test_the_appstream_description_says_what_the_identity_says(self):
        root = ElementTree.parse(BUILD / f"{IDENTITY['appstream_id']}.metainfo.xml").getroot()
        release = root.find("releases/release")
        self.assertEqual(
            {"id": root.findtext("id"), "name": root.findtext("name"),
             "summary": root.findtext("summary"), "developer": root.findtext("developer_name"),
             "homepage": root.findtext("url[@type='homepage']"),
             "release": (release.get("version"), release.get("date"))},
            {"id": IDENTITY["appstream_id"], "name": IDENTITY["name"],
             "summary": IDENTITY["description"], "developer": IDENTITY["developers"],
             "homepage": IDENTITY["homepage_url"],
             "release": (IDENTITY["version"], IDENTITY["release_date"])})


class ReleaseOptionTest(unittest.TestCase):
    def configure(self, *definitions):
        return subprocess.run(["cmake", *definitions, "-P",
                               str(SOURCE / "resources" / "Program.cmake")],
                              capture_output=True, text=True, timeout=60)

    def test_a_release_refuses_each_placeholder_by_name(self):
        own_publisher = "-DGRAYLEVEL_PUBLISHER=Example Publishing Ltd"
        own_copyright = "-DGRAYLEVEL_COPYRIGHT=Copyright 2026 Example Publishing Ltd"
        cases = [
            ("no publisher of its own", [own_copyright], "publisher"),
            ("no copyright of its own", [own_publisher], "copyright"),
            ("a blank publisher", ["-DGRAYLEVEL_PUBLISHER= ", own_copyright], "publisher"),
        ]
        for what, definitions, refused in cases:
            with self.subTest(what):
                result = self.configure("-DGRAYLEVEL_RELEASE=ON", *definitions)
                self.assertNotEqual(result.returncode, 0, result.stderr)
                message = " ".join(result.stderr.split())
                self.assertIn(f"GRAYLEVEL_RELEASE is ON but the {refused} is the placeholder",
                              message)
                self.assertIn(f"-DGRAYLEVEL_{refused.upper()}=", message)

    def test_a_release_with_its_own_publisher_and_copyright_and_other_builds_pass(self):
        cases = [
            ("a release naming its publisher",
             ["-DGRAYLEVEL_RELEASE=ON", "-DGRAYLEVEL_PUBLISHER=Example Publishing Ltd",
              "-DGRAYLEVEL_COPYRIGHT=Copyright 2026 Example Publishing Ltd"]),
            ("a development build with the placeholders", []),
        ]
        for what, definitions in cases:
            with self.subTest(what):
                result = self.configure(*definitions)
                self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    SOURCE, BUILD = Path(sys.argv[1]), Path(sys.argv[2])
    IDENTITY = json.loads((BUILD / "program-identity.json").read_text())
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=2)
