#!/usr/bin/env bash
# The PNG sizes of the icon for the hicolor theme and the window, made from the SVG
# (rsvg-convert, Debian package librsvg2-bin). Run after changing the SVG; the PNGs are kept in
# the repository so that a build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")"
for n in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$n" -h "$n" corvex-service-tool.svg -o "corvex-service-tool-$n.png"
done
python3 make-ico.py  # the Windows icon from the PNGs
