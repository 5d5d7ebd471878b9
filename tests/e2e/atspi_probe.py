#!/usr/bin/env python3
"""Reads and drives an application through AT-SPI, as a screen reader does, and prints what it
found as JSON. Runs on the session bus of its environment, as the user who runs the
application (AT-SPI buses take no other).

    atspi_probe.py tree APP              the application's accessible tree
    atspi_probe.py press APP NAME        does the "press" action of the object named NAME, then
                                         prints the description changes announced: it waits
                                         for the first (up to 15 s), then for the application
                                         to answer a call, which it does only after every
                                         announcement it made before
"""

import json
import sys

import pyatspi
from gi.repository import GLib

# As long as the end-to-end tests wait for anything (x11session.DEADLINE_SECONDS).
DEADLINE_SECONDS = 15


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    matches = [app for app in desktop if app is not None and app.name == name]
    if len(matches) != 1:
        found = sorted(app.name for app in desktop if app is not None)
        raise SystemExit(f"expected one application {name!r} on the bus, found {found}")
    return matches[0]


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def extents(node):
    """[x, y, width, height] on the screen; None for an object without a place (the
    application)."""
    try:
        component = node.queryComponent()
    except NotImplementedError:
        return None
    return list(component.getExtents(pyatspi.DESKTOP_COORDS))


# The roles the tests look for, by their number in AT-SPI's role enumeration, which is its
# interface and never changes. The names the library gives them change between releases
# (at-spi2-core 2.56 calls the push button "button", in its enumeration too); a screen reader
# speaks the translated name (spoken_role), whatever the release calls it.
ROLE_NAMES = {2: "alert", 23: "frame", 27: "image", 29: "label", 43: "push button"}


def role(node):
    number = int(node.getRole())
    return ROLE_NAMES.get(number, f"role {number}")


def describe(node):
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        actions = []
    return {
        "role": role(node),
        "spoken_role": node.getLocalizedRoleName(),
        "name": node.name,
        "description": node.description,
        "text": text_of(node),
        "rect": extents(node),
        "actions": actions,
        "children": [describe(child) for child in node if child is not None],
    }


def find(node, name):
    if node.name == name:
        return node
    for child in node:
        if child is not None and (found := find(child, name)) is not None:
            return found
    return None


def press(app_name, name):
    target = find(application(app_name), name)
    if target is None:
        raise SystemExit(f"no object named {name!r} in {app_name!r}")
    action = target.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if "press" not in names:
        raise SystemExit(f"{name!r} has no press action, only {names}")

    announced = []
    timed_out = []

    def after_the_last():
        # The application announces all that a press changed in one go, and answers this call
        # only after that; the bus keeps one sender's messages in order. While it waits for
        # the answer, libatspi hands the messages that came before it to the listeners, or
        # queues them for an idle call of this same priority, ahead of stop. (A lower priority
        # would never come: libatspi keeps an idle call of its own ready.)
        extents(target)
        GLib.idle_add(stop)
        return False

    def stop():
        pyatspi.Registry.stop()
        return False

    def on_description(event):
        if not announced:
            GLib.idle_add(after_the_last)
        announced.append({"name": event.source.name, "description": event.source.description})

    def deadline():
        timed_out.append(True)
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_description,
                                           "object:property-change:accessible-description")
    GLib.timeout_add(DEADLINE_SECONDS * 1000, deadline)
    if not action.doAction(names.index("press")):
        raise SystemExit(f"the press action of {name!r} reported failure")
    pyatspi.Registry.start()
    if timed_out and not announced:
        raise SystemExit(f"gave up after {DEADLINE_SECONDS} s waiting for a description change "
                         f"after pressing {name!r}; saw none")
    return announced


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "tree":
        result = describe(application(sys.argv[2]))
    elif len(sys.argv) == 4 and sys.argv[1] == "press":
        result = press(sys.argv[2], sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    json.dump(result, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
