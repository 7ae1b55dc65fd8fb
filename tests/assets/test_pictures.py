#!/usr/bin/python3
"""The committed pictures against what the game's drawing code expects of
them: sheet sizes and cells, transparency, the road's width and seamless
repeat, the mini-map strip, the tunnel light and the window icon.

Usage: test_pictures.py ASSETS_DIR
"""
import os
import sys
import unittest

from PIL import Image

ASSETS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def load(name):
    with Image.open(os.path.join(ASSETS, name)) as img:
        return img.copy()


def luma(c):
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]


def opaque(img, threshold=200):
    """The colours of the pixels at least this opaque."""
    return [p[:3] for p in img.getdata() if p[3] >= threshold]


def cell(sheet, x, y, w=32, h=32):
    return sheet.crop((x, y, x + w, y + h))


# The car classes are named by these colours; 0 is the player's white racer.
CAR_COLOURS = [(240, 240, 240), (40, 90, 220), (245, 205, 30), (240, 110, 180),
               (40, 170, 70), (245, 130, 30), (130, 80, 45), (30, 30, 35)]


def nearest_car_colour(c):
    return min(range(8), key=lambda i: sum((c[k] - CAR_COLOURS[i][k]) ** 2 for k in range(3)))


def paint(car):
    """A car's paint: the median colour of its bonnet, ahead of the
    windscreen (the nose is up)."""
    px = [car.getpixel((x, y))[:3] for x in range(9, 23) for y in range(4, 10)
          if car.getpixel((x, y))[3] == 255]
    return tuple(sorted(p[k] for p in px)[len(px) // 2] for k in range(3))


class PartsSheet(unittest.TestCase):
    def setUp(self):
        self.sheet = load("ptn_parts.png")

    def test_size_and_alpha(self):
        self.assertEqual(self.sheet.mode, "RGBA")
        self.assertGreaterEqual(self.sheet.size[0], 256)
        self.assertGreaterEqual(self.sheet.size[1], 96)

    def test_every_drawn_cell_has_a_picture_on_a_clear_ground(self):
        # Index 0..17 in load order; 18 (x 64, row 2) is never drawn.
        for i in range(18):
            x, y = 32 * (i % 8), 32 * (i // 8)
            with self.subTest(index=i):
                c = cell(self.sheet, x, y)
                self.assertGreaterEqual(len(opaque(c)), 40)
                self.assertGreater(sum(1 for p in c.getdata() if p[3] == 0), 100)

    def test_cars_point_up_and_wear_their_colours(self):
        for i in range(8):
            with self.subTest(car=i):
                c = cell(self.sheet, 32 * i, 0)
                x0, y0, x1, y1 = c.getchannel("A").point(lambda a: 255 if a > 128 else 0).getbbox()
                self.assertGreater(y1 - y0, x1 - x0 + 4, "longer than wide: seen from above")
                self.assertLess(abs((x0 + x1) / 2 - 16), 2, "centred across the cell")
                if i > 0:  # the player's racer is checked on its own below
                    self.assertEqual(nearest_car_colour(paint(c)), i)

    def test_the_players_car_is_white_and_red(self):
        px = opaque(cell(self.sheet, 0, 0))
        white = sum(1 for p in px if min(p) > 200)
        red = sum(1 for p in px if p[0] > 180 and p[1] < 80 and p[2] < 80)
        self.assertGreater(white, 40)
        self.assertGreater(red, 25)

    def test_the_black_car_shows_on_dark_asphalt(self):
        road = load("ptn_road.png").convert("RGB")
        asphalt = sum(luma(road.getpixel((x, y))) for x in range(190, 400, 7)
                      for y in range(0, 640, 9)) / (30 * 72)
        light = [p for p in opaque(cell(self.sheet, 224, 0)) if luma(p) > asphalt + 60]
        self.assertGreater(len(light), 30)

    def test_start_and_goal_lines_tile_side_by_side(self):
        for x in (0, 32):
            with self.subTest(tile=x):
                c = cell(self.sheet, x, 32)
                rows = [y for y in range(32)
                        if any(c.getpixel((i, y))[3] > 0 for i in range(32))]
                self.assertTrue(8 <= len(rows) <= 20, rows)
                self.assertEqual(rows[-1] - rows[0] + 1, len(rows), "one band")
                # The seam between two tiles is no harsher than the pattern
                # inside one, and it does not repeat a column either side.
                cols = [[c.getpixel((i, y)) for y in rows] for i in range(32)]

                def step(a, b):
                    return sum(abs(p[k] - q[k]) for p, q in zip(a, b) for k in range(4))
                inner = [step(cols[i], cols[i + 1]) for i in range(31)]
                self.assertLessEqual(step(cols[31], cols[0]), max(inner))
                for y in range(len(rows)):
                    self.assertEqual(cols[0][y][3], 255)
                    self.assertEqual(cols[31][y][3], 255)

    def test_map_icons_fill_their_cells(self):
        # Drawn stretched to 24 x 24: the picture should use the cell.
        for x, y in ((192, 32), (224, 32), (0, 64), (32, 64)):
            with self.subTest(cell=(x, y)):
                x0, y0, x1, y1 = cell(self.sheet, x, y).getchannel("A").getbbox()
                self.assertGreaterEqual(x1 - x0, 24)
                self.assertGreaterEqual(y1 - y0, 24)


class MiniMarkers(unittest.TestCase):
    def test_eight_markers_in_the_cars_colours(self):
        img = load("ptn_parts_mini.png")
        self.assertEqual(img.mode, "RGBA")
        self.assertGreaterEqual(img.size, (32, 6))
        centres = []
        for i in range(8):
            c = cell(img, 4 * i, 0, 4, 6)
            self.assertGreaterEqual(len(opaque(c)), 12, i)
            centre = c.getpixel((1, 2))[:3]
            centres.append(centre)
            if i > 0:
                self.assertEqual(nearest_car_colour(centre), i, i)
        # The player's marker stands apart from every rival's.
        for i in range(1, 8):
            d = sum(abs(a - b) for a, b in zip(centres[0], centres[i]))
            self.assertGreater(d, 120, i)
        rim = [cell(img, 0, 0, 4, 6).getpixel((0, 2))[:3]]
        self.assertTrue(rim[0][0] > 200 and rim[0][1] < 100, "a red rim on the player's")


class FontSheet(unittest.TestCase):
    USED = {0: "SPEEDMILEAGETOPLAPPUSH[S]KEYGOALWINYOURLOSS0123456789",
            1: "ZORVARACING"}

    def setUp(self):
        self.sheet = load("ptn_font.png")

    def glyph(self, style, code):
        i = code - 32
        return cell(self.sheet, 16 * (i % 16), 224 * style + 32 * (i // 16), 16, 32)

    def test_size_and_clear_ground(self):
        self.assertEqual(self.sheet.mode, "RGBA")
        self.assertGreaterEqual(self.sheet.size[0], 256)
        self.assertGreaterEqual(self.sheet.size[1], 448)
        clear = sum(1 for p in self.sheet.getdata() if p[3] == 0)
        self.assertGreater(clear, self.sheet.size[0] * self.sheet.size[1] // 2)

    def test_every_printable_glyph_of_both_styles(self):
        for style in (0, 1):
            self.assertEqual(self.glyph(style, 32).getchannel("A").getbbox(), None, "space")
            for code in range(33, 127):
                with self.subTest(style=style, ch=chr(code)):
                    self.assertGreaterEqual(len(opaque(self.glyph(style, code), 128)), 6)

    def test_the_games_letters_are_light_inside_a_dark_outline_and_clear_of_the_edges(self):
        for style, text in self.USED.items():
            for ch in sorted(set(text)):
                with self.subTest(style=style, ch=ch):
                    g = self.glyph(style, ord(ch))
                    px = opaque(g)
                    self.assertGreater(sum(1 for p in px if luma(p) > 170), 12)
                    self.assertGreater(sum(1 for p in px if luma(p) < 70), 12)
                    a = g.getchannel("A")
                    edge = [a.getpixel((x, y)) for x in range(16) for y in (0, 31)] + \
                           [a.getpixel((x, y)) for y in range(32) for x in (0, 15)]
                    self.assertEqual(max(edge), 0, "stretched 5 times, a cut edge shows")

    def test_letters_differ_and_the_title_style_is_its_own(self):
        seen = {}
        for code in list(range(48, 58)) + list(range(65, 91)):
            data = self.glyph(0, code).tobytes()
            self.assertNotIn(data, seen, chr(code))
            seen[data] = code
            self.assertNotEqual(data, self.glyph(1, code).tobytes(), chr(code))
        # The title: warm, from yellow to orange.
        for ch in "ZORVA":
            px = [p for p in opaque(self.glyph(1, ord(ch))) if luma(p) > 120]
            self.assertTrue(all(p[0] >= p[2] + 40 for p in px), ch)


class Roads(unittest.TestCase):
    def check_road(self, name):
        img = load(name)
        if img.mode == "RGBA":
            self.assertEqual(img.getchannel("A").getextrema(), (255, 255))
        img = img.convert("RGB")
        w, h = img.size
        self.assertEqual(h, 640, "drawn at scroll - 640 and at scroll")
        self.assertLessEqual(w, 600, "the mini-map and the panel lie right of x 600")
        self.assertGreaterEqual(w, 440, "covers the road and a verge")
        # Repeats seamlessly: in every narrow band of columns (averaged, so
        # that grain does not count) the step from the last row back to the
        # first is no bigger than the biggest step between rows inside.
        px = img.load()
        for x0 in range(0, w - 11, 12):
            rows = [[sum(px[x, y][k] for x in range(x0, x0 + 12)) / 12 for k in range(3)]
                    for y in range(h)]

            def step(a, b):
                return sum(abs(a[k] - b[k]) for k in range(3))
            inner = max(step(rows[y], rows[y + 1]) for y in range(h - 1))
            self.assertLessEqual(step(rows[h - 1], rows[0]), inner + 1.0, "seam at x %d" % x0)
        return img

    def mean(self, img, x0, x1, step=3):
        px = [img.getpixel((x, y)) for x in range(x0, x1, step) for y in range(0, 640, 5)]
        return tuple(sum(p[k] for p in px) / len(px) for k in range(3))

    def test_normal_road(self):
        img = self.check_road("ptn_road.png")
        road = self.mean(img, 184, 408)
        verge = self.mean(img, 0, 140)
        self.assertLess(max(road) - min(road), 25, "grey asphalt")
        self.assertGreater(verge[1], verge[0] + 30, "green verge")
        self.check_kerbs_and_lines(img)

    def test_ice_road(self):
        img = self.check_road("ptn_road_ice.png")
        ice = self.mean(img, 184, 408)
        asphalt = self.mean(self.check_road("ptn_road.png"), 184, 408)
        self.assertGreater(luma(ice), luma(asphalt) + 60, "pale under ice")
        self.assertGreater(ice[2], ice[0] + 15, "blue-white")
        self.assertGreater(luma(self.mean(img, 0, 140)), 170, "snowy verge")
        self.check_kerbs_and_lines(img)

    def check_kerbs_and_lines(self, img):
        for x in (161, 431):
            col = [img.getpixel((x, y)) for y in range(640)]
            self.assertTrue(any(p[0] > p[1] + 50 for p in col), "red kerb stripes at %d" % x)
            self.assertTrue(any(min(p) > 200 for p in col), "white kerb stripes at %d" % x)
        # Lane lines between the hazard lanes, none through a lane's middle.
        for x in (248, 280, 312, 344):
            base = luma(self.mean(img, x - 12, x - 8, 1))
            bright = sum(1 for y in range(640) if luma(img.getpixel((x, y))) > base + 25)
            self.assertGreater(bright, 100, x)
        for x in (232, 264, 296, 328, 360):
            base = luma(self.mean(img, x - 12, x - 8, 1))
            bright = sum(1 for y in range(640) if luma(img.getpixel((x, y))) > base + 40)
            self.assertLess(bright, 20, x)


class MiniRoad(unittest.TestCase):
    def test_course_strip(self):
        img = load("ptn_road_mini.png")
        if img.mode == "RGBA":
            self.assertEqual(img.getchannel("A").getextrema(), (255, 255))
        img = img.convert("RGB")
        w, h = img.size
        self.assertEqual(h, 640)
        self.assertLess(w, 72, "the panel's text starts at x 672")
        self.assertGreaterEqual(w, 51, "markers ride up to x 650")
        # Start (y 632) and goal (y 7) carry a black-and-white line across
        # the markers' span, x 14..50.
        for y0 in (624, 0):
            px = [img.getpixel((x, y)) for x in range(14, 50) for y in range(y0, y0 + 16)]
            self.assertTrue(any(min(p) > 220 for p in px), y0)
            self.assertTrue(any(max(p) < 40 for p in px), y0)
        track = luma(img.getpixel((30, 320)))
        side = luma(img.getpixel((5, 320)))
        self.assertGreater(abs(track - side), 25, "the strip stands out")


class Light(unittest.TestCase):
    def test_beam_ahead_of_the_car_and_dark_elsewhere(self):
        img = load("ptn_light.png")
        self.assertEqual(img.mode, "RGBA")
        self.assertEqual(img.size, (256, 299))
        a = img.getchannel("A")
        # Clear: the car (centre (128, 290)) and the beam ahead of it.
        for p in ((128, 285), (128, 260), (128, 200), (110, 200), (146, 200), (128, 150),
                  (90, 150), (166, 150)):
            self.assertEqual(a.getpixel(p), 0, p)
        # Dark: beside the car, the corners, the sides of the beam.
        for p in ((0, 0), (255, 0), (0, 298), (255, 298), (40, 280), (216, 280), (5, 150),
                  (250, 150), (60, 250), (196, 250)):
            self.assertGreaterEqual(a.getpixel(p), 250, p)
        self.assertEqual(img.convert("RGB").getextrema(), ((0, 0), (0, 0), (0, 0)), "black")

        def clear_width(y):
            return sum(1 for x in range(256) if a.getpixel((x, y)) < 8)
        self.assertLess(clear_width(260), clear_width(200))
        self.assertLess(clear_width(200), clear_width(150))


class Icon(unittest.TestCase):
    def test_window_icon(self):
        img = load("icon.png")
        self.assertEqual(img.mode, "RGBA")
        self.assertEqual(img.size, (256, 256))
        self.assertEqual(img.getpixel((0, 0))[3], 0, "rounded corners")
        self.assertEqual(img.getpixel((128, 128))[3], 255)
        for n in (16, 24, 32, 48):
            path = os.path.join(ASSETS, "icon_%d.png" % n)
            if os.path.exists(path):
                self.assertEqual(load("icon_%d.png" % n).size, (n, n))


class Files(unittest.TestCase):
    def test_pngs_carry_no_time_stamp(self):
        # Regenerating must give the same bytes.
        for name in sorted(os.listdir(ASSETS)):
            if name.endswith(".png"):
                with open(os.path.join(ASSETS, name), "rb") as f:
                    data = f.read()
                self.assertNotIn(b"tIME", data, name)


if __name__ == "__main__":
    unittest.main(verbosity=1)
