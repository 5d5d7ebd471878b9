#!/usr/bin/python3
"""The files a signing run publishes carry a signature and an RFC 3161 timestamp that verify;
and what a release refuses is refused, saying why: a file as built (unsigned), one signed
without a timestamp, one whose timestamp comes from an authority the CA file does not trust.

    test_published_signature.py UNSIGNED_PROGRAM PUBLISHED_FILE... [-- unittest arguments]

The signing certificate, its CA and the time-stamping service are the ones the packaging step
was given (GRAYLEVEL_SIGNING_CERT, GRAYLEVEL_SIGNING_KEY, GRAYLEVEL_SIGNING_CA,
GRAYLEVEL_SIGNING_TSA_CA, GRAYLEVEL_SIGNING_TIMESTAMP_URL).
"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "packaging" / "windows"))

import published_signature  # noqa: E402

UNSIGNED_PROGRAM = None
PUBLISHED = []


def signed_copy(source, target, timestamp_url=None):
    command = ["osslsigncode", "sign", "-certs", os.environ["GRAYLEVEL_SIGNING_CERT"],
               "-key", os.environ["GRAYLEVEL_SIGNING_KEY"], "-h", "sha256"]
    if timestamp_url:
        command += ["-ts", timestamp_url]
    subprocess.run(command + ["-in", str(source), "-out", str(target)], check=True,
                   capture_output=True, timeout=120)
    return target


def another_ca(folder):
    """A CA of its own, which issued none of this run's certificates."""
    key, certificate = folder / "other-ca.key", folder / "other-ca.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=another CA", "-keyout", str(key), "-out", str(certificate)],
                   check=True, capture_output=True, timeout=120)
    return str(certificate)


class PublishedSignatureTest(unittest.TestCase):
    def setUp(self):
        self.ca = os.environ["GRAYLEVEL_SIGNING_CA"]
        self.tsa_ca = os.environ["GRAYLEVEL_SIGNING_TSA_CA"]
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.folder = Path(scratch.name)

    def test_every_published_file_is_signed_and_timestamped(self):
        for path in PUBLISHED:
            with self.subTest(path):
                self.assertIsNone(published_signature.refusal(
                    path, timestamped=True, ca=self.ca, tsa_ca=self.tsa_ca))

    def test_a_release_refuses_what_would_stop_counting(self):
        url = os.environ["GRAYLEVEL_SIGNING_TIMESTAMP_URL"]
        untimestamped = signed_copy(UNSIGNED_PROGRAM, self.folder / "untimestamped.exe")
        timestamped = signed_copy(UNSIGNED_PROGRAM, self.folder / "timestamped.exe", url)
        cases = [
            ("as built", UNSIGNED_PROGRAM, self.tsa_ca, "is not signed"),
            ("signed, no timestamp", untimestamped, self.tsa_ca,
             "is signed without a timestamp"),
            ("timestamped by an untrusted authority", timestamped, another_ca(self.folder),
             "carries a timestamp that does not verify"),
        ]
        for name, path, tsa_ca, reason in cases:
            with self.subTest(name):
                self.assertEqual(published_signature.refusal(
                    path, timestamped=True, ca=self.ca, tsa_ca=tsa_ca), reason)
        # Without --timestamped only the signature counts, as for a developer's own signing.
        self.assertIsNone(published_signature.refusal(untimestamped, ca=self.ca))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    arguments = sys.argv[1:]
    rest = []
    if "--" in arguments:
        arguments, rest = arguments[:arguments.index("--")], arguments[arguments.index("--") + 1:]
    UNSIGNED_PROGRAM, *PUBLISHED = arguments
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
