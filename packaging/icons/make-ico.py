#!/usr/bin/env python3
"""The Windows icon (corvex-service-tool.ico) from the PNG sizes beside it: an ICO whose images
are the PNG files themselves, as Windows Vista and later read them."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sizes = [16, 24, 32, 48, 64, 128, 256]
images = []
for n in sizes:
    with open(os.path.join(here, f"corvex-service-tool-{n}.png"), "rb") as f:
        images.append((n, f.read()))
out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corvex-service-tool.ico")
header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
directory = b""
data = b""
for n, png in images:
    # Width and height 0 stand for 256.
    directory += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(png), offset + len(data))
    data += png
with open(out, "wb") as f:
    f.write(header + directory + data)
