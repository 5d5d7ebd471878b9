#!/usr/bin/python3
"""Whether files are fit to publish: each carries an Authenticode signature that verifies and,
with --timestamped, an RFC 3161 timestamp that verifies too, so that the signature keeps
counting after the publisher's certificate expires. Read with osslsigncode.

    published_signature.py [--timestamped] [--ca FILE] [--tsa-ca FILE] FILE...

--ca is the CA file the signatures are verified against, --tsa-ca the one for the
time-stamping authority; the system's by default. Prints one line per refused file, saying
why, and exits 1 when any is refused.
"""

import argparse
import subprocess
import sys

TIMESTAMP_VERIFIED = "Timestamp Server Signature verification: ok"
NO_TIMESTAMP = "Timestamp is not available"
NO_SIGNATURE = "No signature found"


def refusal(path, timestamped=False, ca=None, tsa_ca=None):
    """Why the file is not fit to publish, or None."""
    command = ["osslsigncode", "verify"]
    if ca:
        command += ["-CAfile", ca]
    if tsa_ca:
        command += ["-TSA-CAfile", tsa_ca]
    result = subprocess.run(command + ["-in", str(path)], capture_output=True, text=True,
                            timeout=120)
    output = result.stdout + result.stderr
    if NO_SIGNATURE in output:
        return "is not signed"
    if timestamped and NO_TIMESTAMP in output:
        return "is signed without a timestamp"
    if timestamped and TIMESTAMP_VERIFIED not in output:
        return "carries a timestamp that does not verify"
    if result.returncode != 0:
        return "carries a signature that does not verify"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--timestamped", action="store_true")
    parser.add_argument("--ca")
    parser.add_argument("--tsa-ca")
    parser.add_argument("files", nargs="+")
    arguments = parser.parse_args()
    refused = 0
    for path in arguments.files:
        reason = refusal(path, arguments.timestamped, arguments.ca, arguments.tsa_ca)
        if reason:
            print(f"{path} {reason}", file=sys.stderr)
            refused += 1
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
