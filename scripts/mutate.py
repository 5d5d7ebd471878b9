#!/usr/bin/env python3
"""Mutation testing: how many hand-made faults do the tests catch?

Each mutant below is one small fault a person could make (a boundary moved, a constant changed, an
order swapped, a check dropped, operands swapped), planted in the program or in one of the layer's
rules. For each in turn the script plants it, rebuilds incrementally in its own build directory,
runs the unit, GUI and fuzz-regression tests (stopping at the first failure), puts the source back
and records the mutant's fate:

  killed      a test failed, or a test binary crashed or hung
  survived    every test passed: a fault the tests do not see
  equivalent  survived, and the list says why no test could see it
  stillborn   the mutant did not compile (a fault in the list, not in the tests)

It is not part of the test command: a full run takes tens of minutes. Usage:

  python3 scripts/mutate.py                 every mutant
  python3 scripts/mutate.py --list          the list only
  python3 scripts/mutate.py NAME...         only the mutants whose names contain NAME

It runs at low priority (nice 10) with two build jobs, and builds into build-mutate/ unless
--build-dir says otherwise. The source is restored after each mutant, also on Ctrl-C.
"""

from __future__ import annotations

import argparse
import dataclasses
import os
import re
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


@dataclasses.dataclass(frozen=True)
class Mutant:
    name: str
    path: str
    original: str
    mutated: str
    # Why no test can tell this mutant from the real code; None for a mutant that must be killed.
    equivalent: str | None = None


M = Mutant
MUTANTS = [
    # The click: palette, gather, spread, save.
    M("gray-palette-stops-short", "src/Unit1.cpp",
      "for (UINT i = 0; i < 256; ++i)", "for (UINT i = 0; i < 255; ++i)"),
    M("gather-takes-green", "src/Unit1.cpp",
      "sourceRow[SourceBytesPerPixel * i]", "sourceRow[SourceBytesPerPixel * i + 1]"),
    M("spread-flips-rows", "src/Unit1.cpp",
      "BYTE* targetRow = target->ScanLine(k);",
      "BYTE* targetRow = target->ScanLine(ImageSide - 1 - k);"),
    M("narrow-source-accepted", "src/Unit1.cpp",
      "Source.PixelFormat() != pf24bit || Source.Width() < ImageSide",
      "Source.PixelFormat() != pf24bit"),
    M("result-file-name", "src/Unit1.cpp",
      '"Image_Test01.bmp"', '"Image_test01.bmp"'),
    M("result-not-shown", "src/Unit1.cpp",
      "Image_temp->Picture()->Assign(target.get());", ""),
    # The program's main routine.
    M("failed-start-reports-success", "src/main.cpp",
      "Application->ShowException(&exception);\n        return EXIT_FAILURE;",
      "Application->ShowException(&exception);\n        return 0;"),
    M("foreign-failure-not-shown", "src/main.cpp",
      "            Application->ShowException(&exception);\n        }",
      "            (void)exception;\n        }",
      "nothing the start runs lets a foreign exception out: the layer turns refused memory, "
      "the form's own storage included, into EOutOfMemory"),
    # The BMP layout: reading, writing, the image's own rule.
    M("reader-ignores-default-colour-count", "platform/images/BitmapFileReader.cpp",
      "return Header.biClrUsed == 0 ? full : Header.biClrUsed;", "return Header.biClrUsed;"),
    M("reader-colour-count-boundary", "platform/images/BitmapFileReader.cpp",
      "if (Header.biClrUsed > full)", "if (Header.biClrUsed >= full)"),
    M("reader-ignores-stated-pixel-bytes", "platform/images/BitmapFileReader.cpp",
      "header.biSizeImage != 0 ? header.biSizeImage : rowsNeed", "rowsNeed"),
    M("reader-accepts-short-pixel-bytes", "platform/images/BitmapFileReader.cpp",
      "(Header.biSizeImage != 0 && Header.biSizeImage < rowsNeed)",
      "(Header.biSizeImage != 0 && Header.biSizeImage < rowsNeed / 2)"),
    M("reader-accepts-two-planes", "platform/images/BitmapFileReader.cpp",
      "Header.biPlanes != 1 || ", ""),
    M("reader-accepts-any-signature", "platform/images/BitmapFileReader.cpp",
      "if (ReadFromStream<BITMAPFILEHEADER>(Stream).bfType != BitmapSignature)",
      "if (ReadFromStream<BITMAPFILEHEADER>(Stream).bfType == 0)"),
    M("writer-file-size-without-pixels", "platform/images/BitmapFileWriter.cpp",
      "fileHeader.bfSize = offBits + pixelBytes;", "fileHeader.bfSize = offBits;"),
    M("writer-keeps-reserved-byte", "platform/images/BitmapFileWriter.cpp",
      "RGBQUAD{entry.rgbBlue, entry.rgbGreen, entry.rgbRed, 0}",
      "RGBQUAD{entry.rgbBlue, entry.rgbGreen, entry.rgbRed, entry.rgbReserved}"),
    M("image-side-limit-boundary", "platform/images/DeviceIndependentImage.cpp",
      "Width > MaxBitmapSide ||", "Width >= MaxBitmapSide ||"),
    M("image-byte-limit-boundary", "platform/images/DeviceIndependentImage.cpp",
      "if (bytes > MaxPixelArrayBytes)", "if (bytes > MaxPixelArrayBytes + 4)"),
    M("image-takes-short-rows", "platform/images/DeviceIndependentImage.cpp",
      "if (Bits.size() < PixelArraySize(Width, Height, BitCount))",
      "if (Bits.size() + 4 < PixelArraySize(Width, Height, BitCount))"),
    # Streams.
    M("memory-seek-before-start", "platform/classes/Streams.cpp",
      "FPosition = std::max<std::int64_t>(0, base + Offset);",
      "FPosition = std::max<std::int64_t>(-1, base + Offset);"),
    M("memory-seek-end-off-by-one", "platform/classes/Streams.cpp",
      "base = static_cast<std::int64_t>(FBytes.size());",
      "base = static_cast<std::int64_t>(FBytes.size()) - 1;"),
    M("short-read-accepted", "platform/classes/Streams.cpp",
      "if (Count != 0 && Read(Buffer, Count) != Count)\n        throw EReadError",
      "if (Count != 0 && Read(Buffer, Count) == 0)\n        throw EReadError"),
    M("file-stream-any-mode", "platform/classes/Streams.cpp",
      "    if (Mode != fmCreate)\n        fail();\n", ""),
    # The form reader.
    M("form-nesting-boundary", "platform/classes/FormReader.cpp",
      "if (Depth > MaxObjectNesting)", "if (Depth > MaxObjectNesting + 1)"),
    M("form-small-integer-unsigned", "platform/classes/FormReader.cpp",
      "value.Integer = static_cast<std::int8_t>(ReadByte());", "value.Integer = ReadByte();"),
    M("form-counted-length-unchecked", "platform/classes/FormReader.cpp",
      "if (static_cast<std::uint64_t>(FStream.Remaining()) < length)",
      "if (static_cast<std::uint64_t>(FStream.Remaining()) + 1 < length)",
      "a length one past the end is refused by the read that follows, with the same message"),
    M("form-failed-read-keeps-fields", "platform/classes/FormReader.cpp",
      "            field->Attach(FRoot, nullptr);\n", "            (void)field;\n"),
    M("form-set-names-stop-early", "platform/classes/FormReader.cpp",
      "for (std::string name = ReadShortString(); !name.empty(); name = ReadShortString())\n"
      "                value.Names.push_back(std::move(name));",
      "for (std::string name = ReadShortString(); !name.empty(); name = ReadShortString()) {\n"
      "                value.Names.push_back(std::move(name));\n"
      "                break;\n"
      "            }"),
    # Scaling.
    M("width-scaled-on-its-own", "platform/controls/FormScaling.cpp",
      "scaled.Width = WrappingSubtract(\n"
      "        MulDiv(WrappingAdd(Bounds.Left, Bounds.Width), TextHeight, StoredTextHeight), scaled.Left);",
      "scaled.Width = MulDiv(Bounds.Width, TextHeight, StoredTextHeight);"),
    M("font-scaled-when-not-stored", "platform/controls/FormScaling.cpp",
      "if (Design.FontStored && ScreenPixelsPerInch != Design.PixelsPerInch)",
      "if (ScreenPixelsPerInch != Design.PixelsPerInch)"),
    M("unmeasurable-text-scales", "platform/controls/FormScaling.cpp",
      "const bool scaled = measured > 0 && measured != Design.TextHeight;",
      "const bool scaled = measured >= 0 && measured != Design.TextHeight;"),
    M("text-height-not-remembered", "platform/controls/FormScaling.cpp",
      "layout.TextHeight = measured > 0 ? measured : Design.TextHeight;",
      "layout.TextHeight = Design.TextHeight;"),
    M("muldiv-truncates", "platform/graphics/Windows.cpp",
      "(Denominator < 0 ? -std::int64_t{Denominator} : std::int64_t{Denominator}) / 2) /",
      "(Denominator < 0 ? -std::int64_t{Denominator} : std::int64_t{Denominator}) / 3) /"),
    # The error box's text and the exceptions' messages.
    M("error-text-period-after-any-end", "platform/controls/Application.cpp",
      "static_cast<unsigned char>(Message.back()) > '.'",
      "static_cast<unsigned char>(Message.back()) != '.'"),
    M("format-lower-hex", "platform/sysutils/SysUtils.cpp",
      '"0123456789ABCDEF"', '"0123456789abcdef"'),
    M("format-trailing-percent-dropped", "platform/sysutils/SysUtils.cpp",
      "if (c != '%' || i + 1 == Pattern.size()) {", "if (c != '%') {"),
    # The palette and the bitmap.
    M("palette-range-boundary", "platform/graphics/Windows.cpp",
      "return Start < Entries.size() && Count <= Entries.size() - Start;",
      "return Start <= Entries.size() && Count <= Entries.size() - Start;",
      "a start at the end now passes only with a count of 0, and both calls then return 0"),
    M("palette-size-limit-boundary", "platform/graphics/Windows.cpp",
      "Description->palNumEntries > MaxPaletteEntries)",
      "Description->palNumEntries > MaxPaletteEntries + 1)"),
    M("scanline-last-row-accepted", "platform/graphics/Bitmap.cpp",
      "Row < 0 || Row >= FImage->Height()", "Row < 0 || Row > FImage->Height()"),
    M("scanline-writes-shared-image", "platform/graphics/Bitmap.cpp",
      "    if (FImage.use_count() > 1)\n        FImage = FImage->Clone();\n    return FImage->Dib",
      "    return FImage->Dib"),
    M("palette-table-one-short", "platform/graphics/Bitmap.cpp",
      "std::min<std::size_t>(count, ColorTableCapacity(dib.BitCount()))",
      "std::min<std::size_t>(count - 1, ColorTableCapacity(dib.BitCount()))"),
    # Every limit of the image on each axis and each sign.
    M("image-width-limit-unchecked", "platform/images/DeviceIndependentImage.cpp",
      "Width < 0 || Width > MaxBitmapSide || Height", "Width < 0 || Height"),
    M("image-height-limit-unchecked", "platform/images/DeviceIndependentImage.cpp",
      "Height < 0 || Height > MaxBitmapSide ||", "Height < 0 ||"),
    M("image-height-limit-boundary", "platform/images/DeviceIndependentImage.cpp",
      "Height > MaxBitmapSide ||", "Height >= MaxBitmapSide ||"),
    M("image-negative-width-accepted", "platform/images/DeviceIndependentImage.cpp",
      "if (Width < 0 || ", "if ("),
    M("image-negative-height-accepted", "platform/images/DeviceIndependentImage.cpp",
      "Height < 0 || Height > MaxBitmapSide", "Height > MaxBitmapSide"),
    M("reader-zero-width-accepted", "platform/images/BitmapFileReader.cpp",
      "Header.biWidth == 0 || ", ""),
    M("reader-zero-height-accepted", "platform/images/BitmapFileReader.cpp",
      " || Header.biHeight == 0)", ")"),
    # The reader's own limit on the stated pixel bytes, whose message a later check would change.
    M("reader-stated-size-limit-unchecked", "platform/images/BitmapFileReader.cpp",
      "if (Header.biSizeImage > MaxPixelArrayBytes ||\n        (", "if (("),
    M("reader-stated-size-limit-boundary", "platform/images/BitmapFileReader.cpp",
      "Header.biSizeImage > MaxPixelArrayBytes ||", "Header.biSizeImage > MaxPixelArrayBytes + 1 ||"),
    # The signs MulDiv keeps.
    M("muldiv-ignores-divisor-sign", "platform/graphics/Windows.cpp",
      "(product < 0) != (Denominator < 0) ? -magnitude : magnitude",
      "product < 0 ? -magnitude : magnitude"),
    M("muldiv-ignores-product-sign", "platform/graphics/Windows.cpp",
      "(product < 0) != (Denominator < 0) ? -magnitude : magnitude",
      "Denominator < 0 ? -magnitude : magnitude"),
    # The client area the controls need, on each axis, with controls at negative places.
    M("client-negative-left-counted", "platform/controls/FormScaling.cpp",
      "ClampToInt(right + std::max<std::int64_t>(left, 0))", "ClampToInt(right + left)"),
    M("client-negative-top-counted", "platform/controls/FormScaling.cpp",
      "ClampToInt(bottom + std::max<std::int64_t>(top, 0))", "ClampToInt(bottom + top)"),
    M("client-left-margin-dropped", "platform/controls/FormScaling.cpp",
      "ClampToInt(right + std::max<std::int64_t>(left, 0))", "ClampToInt(right)"),
    M("client-top-margin-dropped", "platform/controls/FormScaling.cpp",
      "ClampToInt(bottom + std::max<std::int64_t>(top, 0))", "ClampToInt(bottom)"),
    M("client-right-edge-of-last-control", "platform/controls/FormScaling.cpp",
      "right = std::max(right, bounds.Right());", "right = bounds.Right();"),
    M("client-bottom-edge-of-last-control", "platform/controls/FormScaling.cpp",
      "bottom = std::max(bottom, bounds.Bottom());", "bottom = bounds.Bottom();"),
    # Growth and the work-area fit, on each axis.
    M("fit-width-past-work-area", "platform/controls/NativeDriver.cpp",
      "FrameExtra.Width, Limit.Width)", "FrameExtra.Width, 0)"),
    M("fit-height-past-work-area", "platform/controls/NativeDriver.cpp",
      "FrameExtra.Height, Limit.Height)", "FrameExtra.Height, 0)"),
    M("fit-frame-extra-ignored", "platform/controls/NativeDriver.cpp",
      "const std::int64_t needed = std::int64_t{Client} + Extra;",
      "const std::int64_t needed = std::int64_t{Client} + Extra - Extra;"),
    M("fit-shrinks-below-stored", "platform/controls/NativeDriver.cpp",
      "std::clamp<std::int64_t>(grown, Stored, INT32_MAX)",
      "std::clamp<std::int64_t>(grown, 0, INT32_MAX)"),
    M("place-ungrown-width-moves", "platform/controls/NativeDriver.cpp",
      "Size.Width != Frame.Width, WorkArea.Left", "true, WorkArea.Left"),
    M("place-ungrown-height-moves", "platform/controls/NativeDriver.cpp",
      "Size.Height != Frame.Height, WorkArea.Top", "true, WorkArea.Top"),
    M("place-past-work-area-start", "platform/controls/NativeDriver.cpp",
      "            start = std::max<std::int64_t>(start, WorkStart);\n", "            (void)WorkStart;\n"),
    M("place-past-work-area-end", "platform/controls/NativeDriver.cpp",
      "            start = std::min<std::int64_t>(start, WorkEnd - Extent);\n",
      "            (void)WorkEnd;\n            (void)Extent;\n"),
    # The density change.
    M("density-scales-from-last-layout", "platform/controls/Forms.cpp",
      "    if (!FDesign)\n        FDesign = std::make_unique<TFormDesign>(FormDesignOf(*this));",
      "    FDesign = std::make_unique<TFormDesign>(FormDesignOf(*this));"),
    M("density-font-change-not-told", "platform/controls/Forms.cpp",
      "windowed != nullptr && fontChanged)", "windowed != nullptr && fontChanged && false)"),
    M("density-change-not-repainted", "platform/controls/Forms.cpp",
      "        ScaleToDensity(PixelsPerInch, MeasureZeroOnScreen);\n        Invalidate();",
      "        ScaleToDensity(PixelsPerInch, MeasureZeroOnScreen);",
      "each driver repaints the window once the form has scaled (the Windows driver with its "
      "children, the Qt driver through update() in its normal state), and every control the "
      "scaling moves invalidates its old and its new place"),
    M("density-fit-from-current-size", "platform/controls/Forms.cpp",
      "        return {FDesign->Frame,\n", "        return {TNativeSize{Width(), Height()},\n",
      "the form's own rectangle is the stored one throughout: scaling keeps it, and no driver "
      "writes the window's size back into it"),
    # The icon's enlargement.
    M("enlarge-same-size-refused", "tools/iconpng/IconEnlargement.cpp",
      "if (NewSide < Side || ", "if (NewSide <= Side || "),
    M("enlarge-largest-size-refused", "tools/iconpng/IconEnlargement.cpp",
      "NewSide > LargestSide)", "NewSide >= LargestSide)"),
    M("enlarge-source-side-unlimited", "tools/iconpng/IconEnlargement.cpp",
      "Side == 0 || Side > LargestSide || ", "Side == 0 || ",
      "a source side above the largest leaves no size to enlarge to, so the next check refuses "
      "it; only the message differs, and this check's would name the wrong fault"),
    M("enlarge-columns-from-rows", "tools/iconpng/IconEnlargement.cpp",
      "const std::uint32_t sourceX = x * Side / NewSide;",
      "const std::uint32_t sourceX = y * Side / NewSide;"),
    M("enlarge-rounds-up", "tools/iconpng/IconEnlargement.cpp",
      "const std::uint32_t sourceY = y * Side / NewSide;",
      "const std::uint32_t sourceY = (y * Side + NewSide - 1) / NewSide;"),
]

# What every mutant is judged by: the unit, GUI and fuzz-regression tests, each with the Qt
# platform its CTest registration gives it. The soak test only repeats what the GUI tests do once.
OFFSCREEN = "offscreen"
TWO_SCREENS = f"offscreen:configfile={ROOT / 'tests/gui/two_screens.json'}"
TEST_BINARIES = [
    ("tests/unit/unit_tests", [], OFFSCREEN),
    ("tests/unit/form_tests", [], OFFSCREEN),
    ("tests/unit/test_form_compiler", [], OFFSCREEN),
    ("tests/unit/test_png_writer", [], OFFSCREEN),
    ("tests/unit/test_icon_enlargement", [], OFFSCREEN),
    ("fuzz/fuzz_regression_tests", [], OFFSCREEN),
    ("tests/gui/gui_tests", ["--gtest_filter=-RepeatedUseTest.*:DensityChangeTest.*"], OFFSCREEN),
    ("tests/gui/gui_tests", ["--gtest_filter=DensityChangeTest.*"], TWO_SCREENS),
]
TEST_TIMEOUT_SECONDS = 600


def build_targets() -> list[str]:
    return ["graylevel"] + sorted({Path(binary).name for binary, _, _ in TEST_BINARIES})


def configure(build_dir: Path) -> None:
    if (build_dir / "build.ninja").exists():
        return
    # Optimised a little, without debug information: each mutant recompiles one file and relinks.
    subprocess.run(
        ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-G", "Ninja",
         "-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g0",
         "-DGRAYLEVEL_BENCH=OFF"],
        check=True, stdout=subprocess.DEVNULL)


def build(build_dir: Path, jobs: int) -> bool:
    result = subprocess.run(
        ["cmake", "--build", str(build_dir), "-j", str(jobs), "--target", *build_targets()],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        print(result.stdout[-3000:], file=sys.stderr)
    return result.returncode == 0


def link_times(build_dir: Path) -> dict[str, float]:
    return {binary: (build_dir / binary).stat().st_mtime for binary, _, _ in TEST_BINARIES
            if (build_dir / binary).exists()}


def run_tests(build_dir: Path, only_relinked_since: dict[str, float] | None = None) -> str | None:
    """None when every test passes, else what failed first. A binary the build did not relink
    since only_relinked_since holds no mutated code and passed on the unmutated tree."""
    now = link_times(build_dir)
    for binary, arguments, platform in TEST_BINARIES:
        environment = dict(os.environ, QT_QPA_PLATFORM=platform)
        if only_relinked_since is not None and now.get(binary) == only_relinked_since.get(binary):
            continue
        try:
            result = subprocess.run(
                [str(build_dir / binary), "--gtest_brief=1", "--gtest_fail_fast", *arguments],
                cwd=build_dir, env=environment, stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT, text=True, timeout=TEST_TIMEOUT_SECONDS)
        except subprocess.TimeoutExpired:
            return f"{Path(binary).name}: hung for {TEST_TIMEOUT_SECONDS} s"
        if result.returncode != 0:
            failed = re.findall(r"^\[  FAILED  \] ([^\s,]+)", result.stdout, re.MULTILINE)
            reason = failed[0] if failed else f"exit status {result.returncode}"
            return f"{Path(binary).name}: {reason}"
    return None


def plant(mutant: Mutant) -> tuple[Path, str]:
    path = ROOT / mutant.path
    source = path.read_text()
    count = source.count(mutant.original)
    if count != 1:
        raise SystemExit(f"{mutant.name}: the original text occurs {count} times in {mutant.path}, "
                         "expected exactly once")
    path.write_text(source.replace(mutant.original, mutant.mutated))
    return path, source


def line_of(mutant: Mutant) -> int:
    source = (ROOT / mutant.path).read_text()
    return source[: source.find(mutant.original)].count("\n") + 1


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("names", nargs="*", help="run only mutants whose names contain one of these")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    parser.add_argument("--build-dir", default=str(ROOT / "build-mutate"))
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--skip-baseline", action="store_true",
                        help="do not first check that the unmutated tree passes")
    options = parser.parse_args()

    chosen = [m for m in MUTANTS if not options.names or any(n in m.name for n in options.names)]
    if options.list:
        for m in chosen:
            print(f"{m.name:40} {m.path}:{line_of(m)}")
        return 0
    if not chosen:
        raise SystemExit("no mutant matches")

    os.nice(10)
    build_dir = Path(options.build_dir).resolve()
    configure(build_dir)
    if not options.skip_baseline:
        if not build(build_dir, options.jobs):
            raise SystemExit("the unmutated tree does not build")
        failure = run_tests(build_dir)
        if failure is not None:
            raise SystemExit(f"the unmutated tree fails its tests ({failure}); fix that first")

    fates: list[tuple[Mutant, str, str]] = []
    for number, mutant in enumerate(chosen, 1):
        location = f"{mutant.path}:{line_of(mutant)}"
        started = time.monotonic()
        linked = link_times(build_dir)
        path, original = plant(mutant)
        try:
            if not build(build_dir, options.jobs):
                fate, detail = "stillborn", "did not compile"
            else:
                failure = run_tests(build_dir, linked)
                if failure is not None:
                    fate, detail = "killed", failure
                elif mutant.equivalent:
                    fate, detail = "equivalent", mutant.equivalent
                else:
                    fate, detail = "survived", "every test passed"
        finally:
            path.write_text(original)
        fates.append((mutant, fate, detail))
        print(f"[{number}/{len(chosen)}] {mutant.name:40} {fate:10} {location}  {detail}  "
              f"({time.monotonic() - started:.0f} s)", flush=True)

    # Leave the build as the source is.
    build(build_dir, options.jobs)

    print()
    print(f"{'mutant':40} {'fate':10} where / why")
    for mutant, fate, detail in fates:
        print(f"{mutant.name:40} {fate:10} {mutant.path}:{line_of(mutant)}  {detail}")
    killed = sum(fate == "killed" for _, fate, _ in fates)
    survived = sum(fate == "survived" for _, fate, _ in fates)
    equivalent = sum(fate == "equivalent" for _, fate, _ in fates)
    judged = killed + survived
    print()
    print(f"killed {killed} of {judged} ({100 * killed / judged if judged else 0:.0f} %); "
          f"{survived} survived, {equivalent} equivalent (not counted), "
          f"{len(fates) - judged - equivalent} stillborn (not counted)")
    return 1 if survived else 0


if __name__ == "__main__":
    sys.exit(main())
