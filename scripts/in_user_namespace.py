#!/usr/bin/env python3
"""Runs a command as root of a user namespace and a mount namespace of its own, and exits with
its code:

    in_user_namespace.py COMMAND [ARGUMENTS...]

The namespace's user and group ids are the host's (an identity map, written from outside by
its owner, as only a privileged owner may write more than one id), so files keep their owners and
the tests' unprivileged user (65534) exists in it. Its root may mount what a user namespace may
mount, binfmt_misc among them (Linux 6.7 and later give each user namespace its own), and
nothing of it reaches the host: its mounts are private, its capabilities count only there.
Run it as root; unshare(1) alone maps one id only (--map-users needs newuidmap).
"""

import ctypes
import os
import sys

CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000
MS_REC = 0x4000
MS_PRIVATE = 1 << 18
# Every id as on the host.
IDENTITY_MAP = b"0 0 4294967295\n"


def fail(what):
    error = ctypes.get_errno()
    print(f"in_user_namespace.py: {what}: {os.strerror(error)}", file=sys.stderr)
    os._exit(125)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    unshared_read, unshared_write = os.pipe()
    mapped_read, mapped_write = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(unshared_read)
        os.close(mapped_write)
        if libc.unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0:
            fail("unshare")
        os.write(unshared_write, b"u")
        os.close(unshared_write)
        if os.read(mapped_read, 1) != b"m":
            os._exit(125)  # the parent said why
        os.close(mapped_read)
        if libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None) != 0:
            fail("making the mounts private")
        try:
            os.execvp(sys.argv[1], sys.argv[1:])
        except OSError as error:
            print(f"in_user_namespace.py: {sys.argv[1]}: {error.strerror}", file=sys.stderr)
            os._exit(127)
    os.close(unshared_write)
    os.close(mapped_read)
    if os.read(unshared_read, 1) == b"u":
        try:
            for name in ("uid_map", "gid_map"):
                with open(f"/proc/{child}/{name}", "wb") as ids:
                    ids.write(IDENTITY_MAP)
            os.write(mapped_write, b"m")
        except OSError as error:
            print(f"in_user_namespace.py: writing the id map: {error.strerror}", file=sys.stderr)
    os.close(mapped_write)
    return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])


if __name__ == "__main__":
    sys.exit(main())
