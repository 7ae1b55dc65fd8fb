#!/usr/bin/python3
"""Draws every picture and synthesises every sound of the game into assets/.

Needs Debian's python3-pil, lame and fonts-dejavu-extra; run with the system
Python (/usr/bin/python3), which has PIL. The output is byte-identical from
run to run: fixed seeds, PNGs without time chunks, lame with fixed options.

  tools/gen_assets.py                  write everything into assets/
  tools/gen_assets.py --out DIR        write into DIR instead
  tools/gen_assets.py --check          regenerate into a temporary folder and
                                       compare with assets/ (exit 77 when lame
                                       or the fonts are missing; under CI,
                                       CI=true, that is a failure)
  tools/gen_assets.py --preview DIR    also write mock game frames into DIR
"""
import argparse
import filecmp
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

from gen_assets import font, icon, light, minimap, parts, preview, road, sounds  # noqa: E402
from gen_assets.draw import save_png  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PICTURES = {
    "ptn_parts.png": parts.parts_sheet,
    "ptn_parts_mini.png": parts.mini_markers,
    "ptn_font.png": font.font_sheet,
    "ptn_road.png": road.normal_road,
    "ptn_road_ice.png": road.ice_road,
    "ptn_road_mini.png": minimap.mini_road,
    "ptn_light.png": light.light_image,
}


def generate(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for name, make in PICTURES.items():
        save_png(make(), os.path.join(out_dir, name))
        written.append(name)
    for name, img in icon.icons().items():
        save_png(img, os.path.join(out_dir, name))
        written.append(name)
    written += sounds.write_all(out_dir)
    return written


def missing_tools():
    """What the generator needs and this machine lacks."""
    missing = [] if shutil.which("lame") else ["lame"]
    if not all(os.path.exists(font.DEJAVU + style["font"]) for style in font.STYLES):
        missing.append("fonts-dejavu-extra")
    return missing


def same_file(a, b):
    """MP3s must match byte for byte; PNGs pixel for pixel, so that another
    zlib's packing of the same picture still counts as the same."""
    if not os.path.exists(b):
        return False
    if not a.endswith(".png"):
        return filecmp.cmp(a, b, shallow=False)
    with Image.open(a) as x, Image.open(b) as y:
        return (x.mode, x.size, x.tobytes()) == (y.mode, y.size, y.tobytes())


def check(asset_dir):
    """Regenerates into a temporary folder and compares with asset_dir."""
    with tempfile.TemporaryDirectory() as tmp:
        names = generate(tmp)
        differ = [n for n in names
                  if not same_file(os.path.join(tmp, n), os.path.join(asset_dir, n))]
    for n in differ:
        print("differs from the generator's output:", n)
    print("%d files regenerated, %d differ" % (len(names), len(differ)))
    return 1 if differ else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(REPO, "assets"))
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--preview")
    args = ap.parse_args()
    missing = missing_tools()
    if missing:
        print("needs the Debian packages", ", ".join(missing))
        on_ci = os.environ.get("CI") == "true"
        return 77 if args.check and not on_ci else 1
    if args.check:
        return check(args.out)
    for name in generate(args.out):
        print("wrote", os.path.join(args.out, name))
    if args.preview:
        for name in preview.write_previews(args.out, args.preview):
            print("preview", os.path.join(args.preview, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
