# The parts sheet (cars, start and goal lines, hazards, mini-map icons) and
# the mini-map car markers.
import math
import random

from PIL import Image

from .cars import CAR_STYLES, draw_car
from .draw import Canvas, lighten, rgba, shade

CELL = 32
SS = 8  # supersampling of the sprites


def _cell(draw_fn):
    cv = Canvas(CELL, CELL, k=SS)
    draw_fn(cv)
    return cv.result()


def chequer_tile(rows, square, top, colours, rim=None):
    """A band of `rows` rows of squares that tiles side by side every 32 px."""
    img = Image.new("RGBA", (CELL, CELL), (0, 0, 0, 0))
    px = img.load()
    band = rows * square
    y0 = top
    if rim is not None:
        for x in range(CELL):
            for y in (y0 - 2, y0 - 1, y0 + band, y0 + band + 1):
                px[x, y] = rim
    for y in range(band):
        for x in range(CELL):
            px[x, y0 + y] = colours[(x // square + y // square) % 2]
    return img


def start_tile():
    # Two rows of small squares: the grid line the cars stand behind.
    white, black = (246, 246, 246, 255), (24, 24, 28, 255)
    return chequer_tile(2, 4, 12, (white, black))


def goal_tile():
    # A bolder flag of three rows between yellow rims: the finish.
    white, black = (250, 250, 250, 255), (16, 16, 20, 255)
    return chequer_tile(3, 4, 10, (black, white), rim=(250, 204, 40, 255))


def cone(cv):
    sh = cv.layer()
    sh.rrect((7.5, 8.0, 27.5, 28.0), 3, fill=(0, 0, 0, 120))
    cv.paste(sh, blur=1.0)
    cv.rrect((5.5, 5.5, 26.5, 26.5), 3.5, fill=(40, 40, 44, 255))
    cv.rrect((6.5, 6.5, 25.5, 25.5), 3, fill=(226, 88, 14, 255))
    cv.circle(16, 16, 8.2, fill=(250, 120, 24, 255), outline=(150, 50, 6, 255),
              width=0.8)
    cv.circle(16, 16, 6.0, fill=(250, 250, 246, 255))
    cv.circle(16, 16, 4.2, fill=(255, 136, 36, 255))
    cv.circle(15.2, 15.2, 2.2, fill=(255, 196, 120, 255))
    cv.circle(16, 16, 1.4, fill=(170, 62, 8, 255))


def water(cv):
    rng = random.Random(11)
    pts = []
    for i in range(28):
        a = 2 * math.pi * i / 28
        r = 13.2 + 1.3 * math.sin(3 * a + 0.4) + 0.9 * math.sin(5 * a + 1.3) \
            + rng.uniform(-0.35, 0.35)
        pts.append((16 + r * math.cos(a), 16 + r * 0.93 * math.sin(a)))
    cv.poly(pts, fill=(30, 90, 180, 200), outline=(14, 46, 120, 230), width=0.9)
    inner = [(16 + (x - 16) * 0.74, 15.6 + (y - 16) * 0.7) for x, y in pts]
    cv.poly(inner, fill=(70, 150, 230, 200))
    cv.arc((7.5, 8.0, 21.5, 20.0), 200, 290, fill=(220, 240, 255, 235), width=1.3)
    cv.arc((12.0, 12.0, 26.0, 25.0), 20, 100, fill=(170, 215, 255, 200), width=1.0)
    cv.circle(21.5, 11.5, 1.2, fill=(235, 248, 255, 240))
    cv.circle(10.0, 20.5, 0.8, fill=(200, 230, 255, 220))


def _diamond_sign(cv, face, rim, inset=1.0):
    d = [(16, 1.2 + inset), (30.8 - inset, 16), (16, 30.8 - inset), (1.2 + inset, 16)]
    sh = cv.layer()
    sh.poly([(x + 1, y + 1.3) for x, y in d], fill=(0, 0, 0, 120))
    cv.paste(sh, blur=0.8)
    cv.poly(d, fill=rgba(rim))
    inner = [(16 + (x - 16) * 0.84, 16 + (y - 16) * 0.84) for x, y in d]
    cv.poly(inner, fill=rgba(face))


def snowflake(cv, cx, cy, r, colour, width):
    for i in range(6):
        a = math.pi / 2 + i * math.pi / 3
        ex, ey = cx + r * math.cos(a), cy - r * math.sin(a)
        cv.line([(cx, cy), (ex, ey)], fill=colour, width=width)
        for t, br in ((0.58, 0.36), (0.84, 0.22)):
            bx, by = cx + r * t * math.cos(a), cy - r * t * math.sin(a)
            for side in (-1, 1):
                b = a + side * math.pi / 4
                cv.line([(bx, by), (bx + r * br * math.cos(b), by - r * br * math.sin(b))],
                        fill=colour, width=width * 0.8)
    cv.circle(cx, cy, width * 0.8, fill=colour)


def ice_marker(cv):
    _diamond_sign(cv, (196, 232, 255), (18, 70, 150))
    snowflake(cv, 16, 16, 7.6, (20, 90, 190, 255), 1.5)


def tunnel_symbol(cv, cx, base, w, h, colour, road):
    r = w / 2
    cv.poly([(cx - r, base), (cx - r, base - h + r), (cx + r, base - h + r), (cx + r, base)],
            fill=colour)
    cv.ellipse((cx - r, base - h, cx + r, base - h + 2 * r), fill=colour)
    cv.poly([(cx - 1.0, base - h + r + 0.5), (cx + 1.0, base - h + r + 0.5),
             (cx + 3.6, base), (cx - 3.6, base)], fill=road)
    cv.line([(cx, base - 1.0), (cx, base - 3.0)], fill=(250, 250, 250, 255), width=0.8)


def tunnel_marker(cv):
    _diamond_sign(cv, (252, 196, 30), (30, 26, 20))
    tunnel_symbol(cv, 16, 22.5, 13.0, 13.0, (26, 24, 22, 255), (110, 110, 114, 255))


def _badge(cv, face, rim):
    sh = cv.layer()
    sh.circle(17, 17.5, 14, fill=(0, 0, 0, 130))
    cv.paste(sh, blur=0.8)
    cv.circle(16, 16, 14.6, fill=rgba(rim))
    cv.circle(16, 16, 12.6, fill=rgba(face))


def icon_cone(cv):
    _badge(cv, (250, 250, 246), (200, 30, 30))
    cv.poly([(16, 4.8), (22.6, 23.6), (9.4, 23.6)], fill=(240, 110, 16, 255),
            outline=(110, 40, 4, 255), width=1.0)
    cv.poly([(13.6, 11.6), (18.4, 11.6), (19.6, 15.2), (12.4, 15.2)],
            fill=(255, 255, 255, 255))
    cv.rrect((6.8, 22.8, 25.2, 26.2), 1.0, fill=(60, 30, 10, 255))


def icon_water(cv):
    _badge(cv, (225, 240, 255), (20, 70, 160))
    pts = []
    for i in range(33):
        t = i / 32 * 2 * math.pi
        # A drop: round below, pointed above.
        x = 16 + 7.6 * math.sin(t) * (1 - 0.55 * (1 + math.cos(t)) / 2) ** 1.0
        y = 18.5 + 7.4 * -math.cos(t) * (1.45 if math.cos(t) > 0 else 1.0)
        pts.append((x, y))
    cv.poly(pts, fill=(40, 120, 220, 255), outline=(14, 50, 130, 255), width=1.0)
    cv.arc((11.5, 15.5, 20.5, 24.5), 120, 200, fill=(220, 240, 255, 255), width=1.4)


def icon_ice(cv):
    _badge(cv, (200, 234, 255), (18, 70, 150))
    snowflake(cv, 16, 16, 9.0, (18, 80, 180, 255), 1.9)


def icon_tunnel(cv):
    _badge(cv, (252, 196, 30), (30, 26, 20))
    tunnel_symbol(cv, 16, 24.0, 16.0, 16.0, (26, 24, 22, 255), (110, 110, 114, 255))


def parts_sheet():
    sheet = Image.new("RGBA", (256, 96), (0, 0, 0, 0))
    for i in range(8):
        sheet.alpha_composite(_cell(lambda cv, i=i: draw_car(cv, i)), (32 * i, 0))
    row1 = [start_tile(), goal_tile(), _cell(cone), _cell(water), _cell(ice_marker),
            _cell(tunnel_marker), _cell(icon_cone), _cell(icon_water)]
    for i, img in enumerate(row1):
        sheet.alpha_composite(img, (32 * i, 32))
    for i, img in enumerate([_cell(icon_ice), _cell(icon_tunnel)]):
        sheet.alpha_composite(img, (32 * i, 64))
    # The cell at (64, 64) is cut with the rest but never drawn: left empty.
    return sheet


def mini_markers():
    """Eight 4 x 6 markers: a rimmed chip in each car's colour."""
    img = Image.new("RGBA", (32, 6), (0, 0, 0, 0))
    px = img.load()
    for i in range(8):
        body, stripe, edge = CAR_STYLES[i]
        if i == 0:
            rim, fill = (255, 40, 40), (255, 255, 255)
        elif i == 7:
            rim, fill = (210, 212, 222), (30, 30, 36)
        else:
            rim, fill = shade(body, 0.45), lighten(body, 0.1)
        for y in range(6):
            for x in range(4):
                corner = x in (0, 3) and y in (0, 5)
                edge_px = x in (0, 3) or y in (0, 5)
                if corner:
                    c = rgba(rim, 150)
                elif edge_px:
                    c = rgba(rim)
                else:
                    c = rgba(fill)
                px[4 * i + x, y] = c
    return img
