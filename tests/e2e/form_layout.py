"""Where the program puts its controls on a display: the stored form (src/Unit1.dfm) scaled as the
layer scales a form at load, by the height of "0" in the form's font that the layer measures on
that display (graylevel_form_metrics, built beside the program). The tests expect what follows
from what the program is given, not from the fonts of the machine they were written on."""

import os
import re
import subprocess
from pathlib import Path

from x11session import DEADLINE_SECONDS, Rect

SOURCE_ROOT = Path(__file__).resolve().parents[2]
STORED_FORM = SOURCE_ROOT / "src" / "Unit1.dfm"
METRICS_TOOL = "graylevel_form_metrics"


def mul_div(number, numerator, denominator):
    """number * numerator / denominator, rounded half away from zero, as the layer's MulDiv."""
    product = number * numerator
    magnitude = (abs(product) + abs(denominator) // 2) // abs(denominator)
    return -magnitude if (product < 0) != (denominator < 0) else magnitude


def read_stored_form(path=STORED_FORM):
    """(the form's properties, {control name: Rect}) from the text form."""
    form, controls, stack = {}, {}, []
    for line in path.read_text().splitlines():
        line = line.strip()
        if match := re.match(r"object (\w+): \w+$", line):
            stack.append((match.group(1), {}))
        elif line == "end":
            name, properties = stack.pop()
            if stack:
                controls[name] = Rect(*(int(properties[key])
                                        for key in ("Left", "Top", "Width", "Height")))
            else:
                form = properties
        elif match := re.match(r"([\w.]+) = (.*)$", line):
            stack[-1][1][match.group(1)] = match.group(2).strip("'")
    return form, controls


def stored_form_font(form):
    """(face, height, pixels per inch, text height) of the font in the stored form's
    properties form (read_stored_form)."""
    return (form["Font.Name"], int(form["Font.Height"]), int(form["PixelsPerInch"]),
            int(form["TextHeight"]))


def scale_rect(rect, text_height, stored_text_height):
    """The layer's rule: each edge scales, so neighbouring controls stay flush."""
    left = mul_div(rect.x, text_height, stored_text_height)
    top = mul_div(rect.y, text_height, stored_text_height)
    right = mul_div(rect.x + rect.width, text_height, stored_text_height)
    bottom = mul_div(rect.y + rect.height, text_height, stored_text_height)
    return Rect(left, top, right - left, bottom - top)


def scale_controls(controls, text_height, stored_text_height):
    """{control name: Rect} where the layer puts the stored controls when the form's "0"
    measures text_height pixels instead of the stored height."""
    if text_height <= 0 or text_height == stored_text_height:
        return controls
    return {name: scale_rect(rect, text_height, stored_text_height)
            for name, rect in controls.items()}


def metrics_tool():
    """The measuring program: as CTest names it, or from a build folder of this tree."""
    named = os.environ.get("GRAYLEVEL_FORM_METRICS")
    if named:
        return Path(named)
    # A Debian 13 root builds into folders of its own (GRAYLEVEL_BUILD_SUFFIX, as scripts/build.sh).
    suffix = os.environ.get("GRAYLEVEL_BUILD_SUFFIX", "")
    for build in (f"build-ci{suffix}", f"build{suffix}", f"build-asan{suffix}"):
        candidate = SOURCE_ROOT / build / "tests" / "e2e" / METRICS_TOOL
        if candidate.is_file():
            return candidate
    raise FileNotFoundError(
        f"{METRICS_TOOL} is not built: build the tests (scripts/build.sh ci) or set "
        f"GRAYLEVEL_FORM_METRICS to it")


def controls_on(env):
    """{control name: Rect in client coordinates} as the program lays them out on the display
    of env."""
    form, controls = read_stored_form()
    face, height, pixels_per_inch, stored_text_height = stored_form_font(form)
    result = subprocess.run(
        [str(metrics_tool()), face, str(height), str(pixels_per_inch)],
        env=env, capture_output=True, text=True, timeout=DEADLINE_SECONDS)
    if result.returncode != 0:
        raise RuntimeError(f"{METRICS_TOOL} failed with {result.returncode}: {result.stderr}")
    _, text_height = (int(value) for value in result.stdout.split())
    return scale_controls(controls, text_height, stored_text_height)
