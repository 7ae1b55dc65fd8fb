#!/usr/bin/python3
"""Reads a screenshot of the game's window (920 x 640, window-relative) back
against the game's own pictures, so a window test can tell what is drawn
where: glyph texts, the numbers of the side panel, the cars on the start
grid and how far the road has scrolled.

Usage: pixels.py COMMAND SHOT [ASSETS] ARGS...
  text SHOT ASSETS X Y STYLE TEXT...  the glyphs of each TEXT (style 0 or 1)
                                    at its (X, Y); any number of such fours
  number SHOT ASSETS X Y CELLS      prints the number in CELLS digit cells
  panel SHOT ASSETS                 prints the side panel's speed, mileage,
                                    best time and race time
  grid SHOT ASSETS                  the start line and the eight cars on it
  road SHOT ASSETS                  prints the road's scroll (0..639)
  black SHOT X0 Y0 X1 Y1            the rectangle is all black
  inked SHOT X0 Y0 X1 Y1            the rectangle holds non-black pixels
  same SHOT OTHER                   the two pictures are equal, pixel for pixel
  drawn SHOT                        the picture holds three colours or more (a
                                    message box whose text has been drawn)
The last four take pictures of any size.
Exit status 0 when the picture matches, 1 when it does not (with a reason).
"""
import os
import sys

from PIL import Image, ImageChops, ImageStat

# Alpha blending may round a little differently from PIL's: mean absolute
# difference per channel that still counts as the same picture (a match is
# about 0.3 off; the yellow and the orange car, the closest pair, 6.5).
SAME = 2.0

# Cars' start places by car number (centres), and the start line's tiles.
GRID = [(296, 450), (232, 514), (296, 514), (360, 514),
        (200, 570), (264, 570), (328, 570), (392, 570)]
START_LINE_Y = 402
# The side panel's number fields: speed, mileage, best time, race time.
PANEL_FIELDS = [(848, 150, 3), (800, 200, 6), (832, 250, 4), (832, 300, 4)]
ROAD_HEIGHT = 640
# The grass left of the road: no car, cone or puddle is ever drawn there.
VERGE = (0, 0, 140, 640)


class Pictures:
    def __init__(self, assets):
        self.assets = assets
        self.cache = {}

    def load(self, name):
        if name not in self.cache:
            with Image.open(os.path.join(self.assets, name)) as img:
                self.cache[name] = img.convert("RGBA")
        return self.cache[name]

    def sprite(self, index):
        x, y = 32 * (index % 8), 32 * (index // 8)
        return self.load("ptn_parts.png").crop((x, y, x + 32, y + 32))

    def glyph(self, char, style):
        cell = ord(char) - 32
        x, y = 16 * (cell % 16), 224 * style + 32 * (cell // 16)
        return self.load("ptn_font.png").crop((x, y, x + 16, y + 32))


def difference(a, b):
    """Mean absolute difference per channel of two RGB pictures."""
    stat = ImageStat.Stat(ImageChops.difference(a.convert("RGB"), b.convert("RGB")))
    return sum(stat.mean) / len(stat.mean)


def over(ground, picture, x, y):
    """The picture blended by its alpha onto a copy of the ground at (x, y)."""
    out = ground.convert("RGBA")
    out.alpha_composite(picture, (x, y))
    return out


def on_black(picture):
    return over(Image.new("RGBA", picture.size, (0, 0, 0, 255)), picture, 0, 0)


def text(shot, pics, x, y, style, words):
    for i, char in enumerate(words):
        cx = x + 16 * i
        seen = shot.crop((cx, y, cx + 16, y + 32))
        off = difference(seen, on_black(pics.glyph(char, style)))
        if off > SAME:
            return f"'{char}' at ({cx}, {y}) is off by {off:.1f}"
    return None


def read_number(shot, pics, x, y, cells):
    digits = ""
    for i in range(cells):
        cx = x + 16 * i
        seen = shot.crop((cx, y, cx + 16, y + 32))
        offs = {d: difference(seen, on_black(pics.glyph(d, 0))) for d in "0123456789"}
        best = min(offs, key=offs.get)
        if offs[best] > SAME:
            return None, f"cell at ({cx}, {y}) holds no digit (nearest {best}, off {offs[best]:.1f})"
        digits += best
    return int(digits), None


def grid(shot, pics):
    road = pics.load("ptn_road.png")
    for k in range(8):
        x = 168 + 32 * k
        box = (x, START_LINE_Y, x + 32, START_LINE_Y + 32)
        want = over(road.crop(box), pics.sprite(8), 0, 0)
        off = difference(shot.crop(box), want)
        if off > SAME:
            return f"start-line tile {k} at ({x}, {START_LINE_Y}) is off by {off:.1f}"
    for car, (cx, cy) in enumerate(GRID):
        box = (cx - 16, cy - 16, cx + 16, cy + 16)
        bare = road.crop(box)
        off = difference(shot.crop(box), over(bare, pics.sprite(car), 0, 0))
        if off > SAME:
            return f"car {car} at ({cx}, {cy}) is off by {off:.1f}"
        if difference(shot.crop(box), bare) < 3 * SAME:
            return f"car {car} at ({cx}, {cy}) hardly differs from the bare road"
    return None


def road_scroll(shot, pics):
    """The scroll s at which the verge shows the road image drawn from y s
    (and again from s - 640), or None."""
    road = pics.load("ptn_road.png").convert("RGB").crop(VERGE)
    twice = Image.new("RGB", (road.width, 2 * ROAD_HEIGHT))
    twice.paste(road, (0, 0))
    twice.paste(road, (0, ROAD_HEIGHT))
    seen = shot.crop(VERGE)
    best, best_off = None, None
    for s in range(ROAD_HEIGHT):
        # Screen row y shows road row (y - s) mod 640.
        top = (ROAD_HEIGHT - s) % ROAD_HEIGHT
        off = difference(seen, twice.crop((0, top, road.width, top + ROAD_HEIGHT)))
        if best_off is None or off < best_off:
            best, best_off = s, off
    return best if best_off <= SAME else None


def same(first, second):
    if first.size != second.size:
        return f"sizes differ: {first.size} and {second.size}"
    box = ImageChops.difference(first, second).getbbox()
    return None if box is None else f"pixels differ within {box}"


def lit_box(shot, args):
    """Where the rectangle X0 Y0 X1 Y1 holds non-black pixels, or None."""
    box = tuple(int(a) for a in args[:4])
    return shot.crop(box).convert("L").point(lambda v: 255 if v > 16 else 0).getbbox()


def open_rgb(path):
    with Image.open(path) as img:
        return img.convert("RGB")


# Commands on any picture, without the game's pictures.
def plain_command(command, shot, args):
    if command == "same":
        return same(shot, open_rgb(args[0]))
    if command == "drawn":
        return None if shot.getcolors(2) is None else "fewer than three colours"
    lit = lit_box(shot, args)
    if command == "black":
        return None if lit is None else f"non-black pixels within {lit} of the rectangle"
    return "the rectangle is all black" if lit is None else None


# Commands on a screenshot of the game's window, against its pictures.
def game_command(command, shot, pics, args):
    if shot.size != (920, 640):
        return f"screenshot is {shot.size[0]} x {shot.size[1]}, not 920 x 640"
    if command == "text":
        for i in range(0, len(args) - 3, 4):
            fault = text(shot, pics, int(args[i]), int(args[i + 1]), int(args[i + 2]), args[i + 3])
            if fault is not None:
                return fault
        return None
    if command == "grid":
        return grid(shot, pics)
    if command == "road":
        scroll = road_scroll(shot, pics)
        if scroll is None:
            return "the verge shows no scroll of the road picture"
        print(scroll)
        return None
    fields = PANEL_FIELDS if command == "panel" else [tuple(int(a) for a in args[:3])]
    values = []
    for x, y, cells in fields:
        value, fault = read_number(shot, pics, x, y, cells)
        if fault is not None:
            return fault
        values.append(str(value))
    print(" ".join(values))
    return None


PLAIN = ("same", "drawn", "black", "inked")
GAME = ("text", "number", "panel", "grid", "road")


def main(argv):
    command = argv[1] if len(argv) > 2 else None
    if command not in PLAIN + GAME or (command in GAME and len(argv) < 4):
        print(__doc__, file=sys.stderr)
        return 2
    shot = open_rgb(argv[2])
    if command in PLAIN:
        fault = plain_command(command, shot, argv[3:])
    else:
        fault = game_command(command, shot, Pictures(argv[3]), argv[4:])
    if fault is not None:
        print(fault)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
