# The eight cars seen from above, nose up, drawn as vectors so the same
# drawing serves the 32 x 32 sprites and the large car of the window icon.
from .draw import lighten, mirror_profile, rgba, shade

# Car number -> (body colour, stripe colour or None, rim colour).
CAR_STYLES = [
    ((238, 240, 244), (214, 28, 36), (70, 20, 24)),     # 0 the player: white, red stripes
    ((36, 96, 222), None, (12, 28, 80)),                # 1 blue
    ((246, 206, 28), None, (96, 70, 0)),                # 2 yellow
    ((240, 104, 178), None, (96, 24, 64)),              # 3 pink
    ((38, 168, 72), None, (8, 64, 24)),                 # 4 green
    ((246, 128, 28), None, (100, 42, 0)),               # 5 orange
    ((132, 82, 46), None, (50, 26, 10)),                # 6 brown
    ((34, 34, 40), (150, 152, 162), (200, 202, 212)),   # 7 black: silver stripe, light rim
]

# Racing stripes: one down the middle, the player's car two.
STRIPES = {False: ((-0.8, 0.8),), True: ((-2.2, -0.8), (0.8, 2.2))}

# Half-widths of the body along its length, in sprite pixels (nose at y 1).
BODY = [(1.0, 2.6), (1.6, 4.2), (2.6, 5.5), (4.2, 6.6), (6.0, 7.3), (10.6, 7.5),
        (12.6, 6.5), (18.0, 6.4), (19.8, 7.7), (26.4, 7.8), (28.6, 7.4),
        (29.9, 6.6), (30.6, 5.2)]

GLASS = (26, 34, 52)


class _Pen:
    """Draws in car units (x from the centre line, y from the nose) onto a
    canvas, at an offset and a scale."""

    def __init__(self, cv, cx, top, s):
        self.cv, self.cx, self.top, self.s = cv, cx, top, s

    def p(self, pts):
        return [(self.cx + x * self.s, self.top + y * self.s) for x, y in pts]

    def box(self, x0, y0, x1, y1):
        return (self.cx + x0 * self.s, self.top + y0 * self.s,
                self.cx + x1 * self.s, self.top + y1 * self.s)

    def outline(self, profile):
        return self.p([(x - 16, y) for x, y in mirror_profile(16, profile)])

    def poly(self, pts, fill, **kw):
        self.cv.poly(self.p(pts), fill, **kw)

    def rect(self, x0, y0, x1, y1, fill):
        self.cv.rect(self.box(x0, y0, x1, y1), fill)

    def rrect(self, x0, y0, x1, y1, r, fill, **kw):
        if "width" in kw:
            kw["width"] *= self.s
        self.cv.rrect(self.box(x0, y0, x1, y1), r * self.s, fill, **kw)

    def ellipse(self, x0, y0, x1, y1, fill):
        self.cv.ellipse(self.box(x0, y0, x1, y1), fill)


def _shadow(pen):
    sh = pen.cv.layer()
    shifted = _Pen(sh, pen.cx + 1.1 * pen.s, pen.top + 1.4 * pen.s, pen.s)
    sh.poly(shifted.outline(BODY), fill=(0, 0, 0, 110))
    pen.cv.paste(sh, blur=0.9 * pen.s)


def _tyres(pen):
    # They peek out beside the wheel arches.
    for y0, y1, x0, x1 in ((5.0, 11.2, 6.0, 9.3), (19.6, 26.8, 6.4, 9.8)):
        for sign in (-1, 1):
            xa, xb = sorted((sign * x0, sign * x1))
            pen.rrect(xa, y0, xb, y1, 1.0, fill=(22, 22, 24, 255))
            pen.rect(xa + 0.3, y0 + 1.5, xb - 0.3, y0 + 2.0, fill=(60, 60, 64, 255))


def _body(pen, body, edge):
    # A darker rim, then a lighter crown along the middle.
    pen.cv.poly(pen.outline(BODY), fill=rgba(edge), outline=rgba(edge), width=1.0 * pen.s)
    inner = [(BODY[0][0] + 0.8, 2.0)] + [(y, hw - 0.9) for y, hw in BODY[1:-1]] + \
            [(BODY[-1][0] - 0.8, 4.6)]
    pen.cv.poly(pen.outline(inner), fill=rgba(shade(body, 0.72)))
    crown = [(y, max(0.5, hw - 2.6)) for y, hw in inner]
    pen.cv.poly(pen.outline(crown), fill=rgba(body))
    # Light from the upper left: a sheen on the left of the bonnet and boot.
    pen.poly([(-4.6, 4.0), (-2.8, 3.0), (-2.2, 10.0), (-4.4, 10.6)],
             fill=rgba(lighten(body, 0.55), 200))
    pen.poly([(-4.6, 23.4), (-2.8, 23.2), (-2.8, 27.6), (-4.8, 27.8)],
             fill=rgba(lighten(body, 0.35), 170))


def _stripes(pen, number, stripe, y0, y1):
    if stripe is not None:
        for x0, x1 in STRIPES[number == 0]:
            pen.rect(x0, y0, x1, y1, fill=rgba(stripe))


def _cockpit(pen, number, body, stripe):
    pen.poly([(-5.2, 10.4), (5.2, 10.4), (4.5, 15.2), (-4.5, 15.2)], fill=rgba(GLASS))
    pen.poly([(-4.2, 11.2), (-2.6, 11.2), (-3.6, 14.4), (-4.0, 14.4)], fill=(120, 150, 190, 150))
    roof = lighten(body, 0.12) if number != 7 else (52, 52, 60)
    pen.rrect(-4.5, 15.2, 4.5, 20.6, 0.8, fill=rgba(roof))
    _stripes(pen, number, stripe, 15.4, 20.4)
    pen.poly([(-4.5, 20.6), (4.5, 20.6), (5.0, 23.2), (-5.0, 23.2)], fill=rgba(GLASS))
    for sign in (-1, 1):  # mirrors
        pen.ellipse(sign * 7.2 - 1.0, 12.0, sign * 7.2 + 1.0, 13.6, fill=rgba(shade(body, 0.72)))


def _lights_and_wing(pen, number, body, edge):
    for sign in (-1, 1):
        xa, xb = sorted((sign * 2.6, sign * 5.0))
        pen.ellipse(xa, 2.6, xb, 4.4, fill=(255, 248, 200, 255))
        xa, xb = sorted((sign * 3.4, sign * 6.6))
        pen.rect(xa, 29.4, xb, 30.4, fill=(230, 30, 30, 255))
    wing = shade(body, 0.55) if number != 7 else (70, 72, 80)
    pen.rrect(-8.2, 27.2, 8.2, 29.2, 0.6, fill=rgba(wing), outline=rgba(edge), width=0.5)


def draw_car(cv, number, cx=16.0, top=0.0, s=1.0):
    """Car `number` with its 32-unit box's top-centre at (cx, top), scaled by s."""
    body, stripe, edge = CAR_STYLES[number]
    pen = _Pen(cv, cx, top, s)
    _shadow(pen)
    _tyres(pen)
    _body(pen, body, edge)
    _stripes(pen, number, stripe, 1.6, 29.6)
    _cockpit(pen, number, body, stripe)
    _lights_and_wing(pen, number, body, edge)
