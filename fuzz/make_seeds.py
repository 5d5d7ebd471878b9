#!/usr/bin/env python3
"""Writes the hand-made seeds in fuzz/seeds/<target>/: small valid inputs that reach every branch
of each reader, and small damaged ones that stop at each of its checks. The seeds are kept in the
repository; this script says how each was made, and rewrites them identically when run again.

The large seeds (the program's real form stream, the source photograph and its payload form) are
not kept: scripts/fuzz.sh puts them into the working corpus from the build and resources/.
"""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def bmp(width, height, bit_count, colors=0, *, planes=1, size_image=None, info_size=40,
        compression=0, clr_used=None, signature=b"BM", pixels_cut=0):
    """A bottom-up BMP whose pixel bytes count up from 1, so rows and padding are tellable."""
    stride = (width * bit_count + 31) // 32 * 4
    rows = stride * abs(height)
    table = b"".join(bytes((i * 7 % 256, i * 13 % 256, i * 29 % 256, 0)) for i in range(colors))
    pixels = bytes((i + 1) % 256 for i in range(rows - pixels_cut))
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, planes, bit_count, compression,
                       rows if size_image is None else size_image, 2835, 2835,
                       colors if clr_used is None else clr_used, 0)
    offset = 14 + len(info) + len(table)
    header = signature + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + table + pixels


def payload(file, class_name=b"TBitmap", size=None):
    """A picture's stored data: class name as a short string, 32-bit size, the file."""
    return (bytes((len(class_name),)) + class_name +
            struct.pack("<I", len(file) if size is None else size) + file)


def short(text):
    data = text.encode("latin-1") if isinstance(text, str) else text
    return bytes((len(data),)) + data


# Value types of the binary form stream.
VA_INT8, VA_INT16, VA_INT32, VA_STRING, VA_IDENT, VA_FALSE, VA_TRUE = 2, 3, 4, 6, 7, 8, 9
VA_BINARY, VA_SET, VA_LSTRING = 10, 11, 12


def prop(path, kind, value=b""):
    if kind == VA_INT8:
        data = struct.pack("<b", value)
    elif kind == VA_INT16:
        data = struct.pack("<h", value)
    elif kind == VA_INT32:
        data = struct.pack("<i", value)
    elif kind in (VA_STRING, VA_IDENT):
        data = short(value)
    elif kind == VA_LSTRING:
        data = struct.pack("<I", len(value)) + value
    elif kind == VA_BINARY:
        data = struct.pack("<I", len(value)) + value
    elif kind == VA_SET:
        data = b"".join(short(name) for name in value) + b"\0"
    else:
        data = value
    return short(path) + bytes((kind,)) + data


def obj(class_name, name, props=(), children=()):
    """One object: class, name, properties, an empty name, children, a zero byte."""
    return (short(class_name) + short(name) + b"".join(props) + b"\0" + b"".join(children) +
            b"\0")


def form(props=(), children=(), class_name="TForm1", name="Form1"):
    return b"TPF0" + obj(class_name, name, props, children)


FORM_PROPS = [
    prop("Left", VA_INT16, 192), prop("Top", VA_INT8, 114), prop("Width", VA_INT16, 783),
    prop("Height", VA_INT16, 540), prop("Caption", VA_STRING, "Form1"),
    prop("Color", VA_IDENT, "clBtnFace"), prop("Font.Charset", VA_IDENT, "DEFAULT_CHARSET"),
    prop("Font.Color", VA_IDENT, "clWindowText"), prop("Font.Height", VA_INT8, -11),
    prop("Font.Name", VA_STRING, "MS Sans Serif"), prop("Font.Style", VA_SET, []),
    prop("OldCreateOrder", VA_FALSE), prop("PixelsPerInch", VA_INT8, 96),
    prop("TextHeight", VA_INT8, 13),
]


def bounds(left, top, width, height):
    return [prop("Left", VA_INT8, left), prop("Top", VA_INT8, top),
            prop("Width", VA_INT8, width), prop("Height", VA_INT8, height)]


def button(props=()):
    return obj("TButton", "Button1", bounds(100, 50, 75, 25) + [
        prop("Caption", VA_STRING, "Button1"), prop("TabOrder", VA_INT8, 0),
        prop("OnClick", VA_IDENT, "Button1Click")] + list(props))


TINY_24 = bmp(3, 2, 24)
TINY_8 = bmp(2, 2, 8, colors=4)

SEEDS = {
    "fuzz_bmp_reader": {
        "valid-8bit-2x2-4colors.bmp": TINY_8,
        "valid-8bit-1x1-full-table.bmp": bmp(1, 1, 8, colors=256, clr_used=0),
        "valid-24bit-3x2-padded.bmp": TINY_24,
        "valid-32bit-2x1.bmp": bmp(2, 1, 32),
        "valid-24bit-larger-sizeimage.bmp": bmp(1, 1, 24, size_image=8) + b"\xAA\xBB\xCC\xDD",
        "damaged-signature.bmp": bmp(1, 1, 24, signature=b"MB"),
        "damaged-two-planes.bmp": bmp(1, 1, 24, planes=2),
        "damaged-info-size-124.bmp": bmp(1, 1, 24, info_size=124),
        "damaged-compressed.bmp": bmp(2, 2, 8, colors=2, compression=1),
        "damaged-depth-16.bmp": bmp(2, 2, 16),
        "damaged-top-down.bmp": bmp(2, -2, 24),
        "damaged-too-wide.bmp": bmp(40000, 1, 8, colors=1, pixels_cut=40000),
        "damaged-clrused-300.bmp": bmp(1, 1, 8, colors=2, clr_used=300),
        "damaged-sizeimage-short.bmp": bmp(4, 4, 24, size_image=10),
        "damaged-pixels-cut.bmp": bmp(4, 4, 24, pixels_cut=5),
        "damaged-table-cut.bmp": bmp(1, 1, 8, colors=256)[:14 + 40 + 100],
        "damaged-header-cut.bmp": TINY_24[:30],
    },
    "fuzz_picture_payload": {
        "valid-8bit.payload": payload(TINY_8),
        "valid-24bit.payload": payload(TINY_24),
        "valid-empty.payload": payload(b""),
        "damaged-class-name.payload": payload(TINY_24, class_name=b"TJPEGImage"),
        "damaged-class-case.payload": payload(TINY_24, class_name=b"TBITMAP"),
        "damaged-size-past-end.payload": payload(TINY_24, size=len(TINY_24) + 1),
        "damaged-size-inside-file.payload": payload(TINY_24, size=20),
        "damaged-name-cut.payload": b"\x07TBit",
    },
    "fuzz_form_stream": {
        "valid-bare.tform": form(),
        "valid-small.tform": form(FORM_PROPS, [
            obj("TImage", "Image_temp", bounds(8, 8, 100, 100)),
            obj("TImage", "Image1", bounds(8, 100, 100, 100) + [
                prop("Picture.Data", VA_BINARY, payload(TINY_24))]),
            button(),
        ]),
        "valid-other-values.tform": form([
            prop("Caption", VA_LSTRING, b"Long caption"), prop("Color", VA_INT32, 0x00FF8040),
            prop("Font.Charset", VA_INT8, 0), prop("Font.Style", VA_SET, ["fsBold", "fsItalic"]),
            prop("OldCreateOrder", VA_TRUE), prop("TextHeight", VA_INT8, 16),
        ], [obj("TImage", "Image1", [prop("Picture.Data", VA_BINARY, payload(TINY_8))]),
            obj("TImage", "Extra", bounds(1, 2, 3, 4))]),
        # Every bound in the widest value type, on a form whose "0" is taller than the
        # screen's, so the bounds go through scaling at load in all 32 bits.
        "valid-int32-bounds-scaled.tform": form([prop("TextHeight", VA_INT8, 16)], [
            obj("TImage", "Image_temp", [prop("Left", VA_INT32, 70000),
                                         prop("Top", VA_INT32, -70000),
                                         prop("Width", VA_INT32, 1 << 20),
                                         prop("Height", VA_INT32, 1 << 24)])]),
        "valid-nested.tform": form([], [obj("TButton", "Outer", [], [
            obj("TButton", "Inner", [], [obj("TImage", "Leaf")])])]),
        "damaged-signature.tform": b"TPF1" + form()[4:],
        "damaged-unknown-class.tform": form([], [obj("TLabel", "Label1")]),
        "damaged-unknown-property.tform": form([prop("Visible", VA_TRUE)]),
        "damaged-bad-path.tform": form([prop("Left.Font", VA_INT8, 1)]),
        "damaged-value-type.tform": form([prop("Left", 0x0E, b"\x01")]),
        "damaged-wrong-kind.tform": form([prop("Caption", VA_INT8, 1)]),
        "damaged-unpublished-handler.tform": form([], [button([
            prop("OnClick", VA_IDENT, "FormCreate")])]),
        "damaged-field-class.tform": form([], [obj("TButton", "Image1")]),
        "damaged-deep.tform": (b"TPF0" + short("TForm1") + short("Form1") + b"\0" +
                               (short("TImage") + short("I") + b"\0") * 40 + b"\0" * 41),
        "damaged-picture-planes.tform": form([], [obj("TImage", "Image1", [
            prop("Picture.Data", VA_BINARY, payload(bmp(1, 1, 24, planes=0)))])]),
        "damaged-picture-size.tform": form([], [obj("TImage", "Image1", [
            prop("Picture.Data", VA_BINARY, payload(TINY_24, size=len(TINY_24) + 9))])]),
        "damaged-binary-past-end.tform": (b"TPF0" + short("TForm1") + short("Form1") +
                                          short("Caption") + bytes((VA_BINARY,)) +
                                          b"\xff\xff\xff\x7f" + b"\0" * 8),
        "damaged-cut.tform": form(FORM_PROPS)[:60],
    },
}


def main():
    for target, seeds in SEEDS.items():
        folder = HERE / "seeds" / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
