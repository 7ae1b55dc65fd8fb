# Mock frames of the game put together from the generated pictures, to look
# at the art in place: the start grid, a race on ice with hazards and the
# mini-map icons, the tunnel view and the result words.
import os

from PIL import Image

GRID = [(296, 450), (232, 514), (296, 514), (360, 514), (200, 570), (264, 570),
        (328, 570), (392, 570)]


class Frame:
    def __init__(self, assets):
        self.a = assets
        self.img = Image.new("RGBA", (920, 640), (0, 0, 0, 255))
        parts = assets["ptn_parts.png"]
        self.parts = [parts.crop((32 * (i % 8), 32 * (i // 8), 32 * (i % 8) + 32,
                                  32 * (i // 8) + 32)) for i in range(19)]
        mini = assets["ptn_parts_mini.png"]
        self.mini = [mini.crop((4 * i, 0, 4 * i + 4, 6)) for i in range(8)]
        font = assets["ptn_font.png"]
        self.glyph = {}
        for s in range(2):
            for c in range(32, 132):
                i = c - 32
                x, y = 16 * (i % 16), 224 * s + 32 * (i // 16)
                self.glyph[(s, c)] = font.crop((x, y, x + 16, y + 32))

    def draw(self, x, y, im, transparent=True):
        im = im.convert("RGBA")
        if transparent:
            self.img.alpha_composite(im, (x, y)) if x >= 0 and y >= 0 else self._clip(x, y, im)
        else:
            self.img.paste(im, (x, y))

    def _clip(self, x, y, im):
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(im, (x, y))
        self.img.alpha_composite(layer)

    def text(self, x, y, s, style=0):
        for i, ch in enumerate(s):
            self.draw(x + 16 * i, y, self.glyph[(style, ord(ch))])

    def stretched(self, x, y, w, h, im):
        self.draw(x, y, im.resize((w, h), Image.BILINEAR))

    def hud(self, speed, mileage, best, lap):
        self.text(688, 50, "ZORVA RACING", 1)
        for y, label, x, value, n in ((150, "SPEED", 848, speed, 3),
                                      (200, "MILEAGE", 800, mileage, 6),
                                      (250, "TOP LAP", 832, best, 4),
                                      (300, "LAP", 832, lap, 4)):
            self.text(672, y, label)
            self.text(x, y, str(value).rjust(n, "0"))

    def road(self, name, scroll):
        self.draw(0, scroll - 640, self.a[name], False)
        self.draw(0, scroll, self.a[name], False)

    def minimap(self, cars, hazards=()):
        self.draw(600, 0, self.a["ptn_road_mini.png"], False)
        for kind, dist in hazards:
            yy = 632 - int(dist * 0.005)
            self.stretched(600, yy - 16, 24, 24, self.parts[kind + 4])
        for i, (x, y, mileage) in enumerate(cars):
            t = int(mileage * 0.005)
            self.draw(614 + (x - 168) // 8, 632 - t, self.mini[i])

    def car(self, i, x, y, angle=0.0):
        im = self.parts[i]
        if angle:
            im = im.rotate(-angle, resample=Image.BILINEAR)
        self.draw(x - 16, y - 16, im)


def start_grid(assets):
    f = Frame(assets)
    f.hud(0, 0, 300, 0)
    f.road("ptn_road.png", 0)
    f.minimap([(x, y, 0) for x, y in GRID])
    for k in range(8):
        f.draw(168 + 32 * k, 402, f.parts[8])
    for i, (x, y) in enumerate(GRID):
        f.car(i, x, y)
    f.text(688, 550, "PUSH [S] KEY")
    return f.img


def race(assets, road_name, scroll):
    f = Frame(assets)
    f.hud(287, 46210, 300, 37)
    f.road(road_name, scroll)
    cars = [(300, 450, 46210), (240, 300, 47100), (330, 150, 48900), (360, 560, 45400),
            (200, 380, 46800), (390, 250, 47800), (264, 600, 44900), (380, 470, 46300)]
    hazards = [(10, 5000), (11, 10000), (13, 15000), (10, 20000), (11, 30000),
               (12, 45000), (11, 60000), (12, 70000), (13, 90000), (11, 100000),
               (10, 110000), (11, 120000)]
    f.minimap(cars, hazards)
    for i, (x, y, _) in enumerate(cars):
        f.car(i, x, y, 35.0 if i == 3 else 0.0)
    f.draw(296 - 16, 200 - 16, f.parts[10])
    f.draw(264 - 16, 520 - 16, f.parts[11])
    f.draw(296 - 16, 340 - 16, f.parts[12])
    f.draw(232 - 16, 90 - 16, f.parts[13])
    f.car(10, 330, 420, 70.0)
    return f.img


def tunnel(assets):
    f = Frame(assets)
    base = race(assets, "ptn_road.png", 300)
    x, y = 300, 450
    strip = base.crop((x - 128, y - 299, x + 128, y))
    f.draw(x - 128, y - 290, strip)
    f.draw(x - 128, y - 290, assets["ptn_light.png"])
    f.hud(287, 46210, 300, 37)
    f.minimap([(300, 450, 46210)])
    return f.img


def result(assets, won):
    f = Frame(assets)
    f.hud(320, 125003, 300, 212)
    f.road("ptn_road.png", 500)
    f.minimap([(296, 450, 125003)])
    f.car(0, 296, 450 - 60)
    for k in range(8):
        f.draw(168 + 32 * k, 120 + k, f.parts[9])
    words = (("GOAL", 136), ("WIN", 176)) if won else (("YOUR", 136), ("LOSS", 136))
    for (word, x0), y in zip(words, (192, 288)):
        for i, ch in enumerate(word):
            f.stretched(x0 + 80 * i, y, 80, 80, f.glyph[(0, ord(ch))])
    return f.img


def write_previews(asset_dir, out_dir):
    names = ["ptn_parts.png", "ptn_parts_mini.png", "ptn_font.png", "ptn_road.png",
             "ptn_road_ice.png", "ptn_road_mini.png", "ptn_light.png"]
    assets = {n: Image.open(os.path.join(asset_dir, n)).convert("RGBA") for n in names}
    os.makedirs(out_dir, exist_ok=True)
    shots = {
        "preview_grid.png": start_grid(assets),
        "preview_race.png": race(assets, "ptn_road.png", 217),
        "preview_ice.png": race(assets, "ptn_road_ice.png", 613),
        "preview_tunnel.png": tunnel(assets),
        "preview_win.png": result(assets, True),
        "preview_loss.png": result(assets, False),
    }
    for name, img in shots.items():
        img.convert("RGB").save(os.path.join(out_dir, name))
    return sorted(shots)
