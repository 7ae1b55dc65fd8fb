# The scrolling road (normal and under ice) and the mini-map's course strip.
# Every road picture repeats exactly every 640 pixels down the screen, so all
# of its features are drawn wrapped top to bottom.
import math
import random

from PIL import Image

from .draw import (Canvas, blur_tiling_y, lighten, mix, modulate, noise_image,
                   rgba, shade, smooth_noise)

W, H = 600, 640
ROAD_L, ROAD_R = 168, 424          # the asphalt
KERB = 14                          # kerb width outside the asphalt
LANE_LINES = (248, 280, 312, 344)  # between the five hazard lanes
EDGE_LINES = (171, 421)            # centres of the solid edge lines
RAILS = (118, 478)                 # guard rails, left and right
SS = 2

NORMAL = dict(
    grass=(70, 146, 56), grass_band=0.07, grass_mottle=18, grass_grain=10,
    asphalt=(80, 82, 88), asphalt_grain=9, asphalt_mottle=8, tracks=(58, 60, 66),
    line=(236, 236, 230), line_alpha=255, kerb=((214, 34, 34), (240, 240, 240)),
    rail=(190, 196, 204), canopy=(38, 104, 40), canopy_light=(96, 170, 70),
    snow_caps=False, gloss=False,
)
ICE = dict(
    grass=(228, 238, 248), grass_band=0.025, grass_mottle=10, grass_grain=5,
    asphalt=(176, 208, 232), asphalt_grain=6, asphalt_mottle=14, tracks=(150, 188, 218),
    line=(246, 252, 255), line_alpha=150, kerb=((196, 120, 130), (236, 240, 246)),
    rail=(205, 214, 226), canopy=(30, 84, 56), canopy_light=(70, 128, 92),
    snow_caps=True, gloss=True,
)


def _wrapped(y, h):
    """The copies of a feature at y that can show in a 640-pixel window."""
    return [y - H, y, y + H] if y - h < 0 or y + h > H else [y]


def _grass(theme, seed):
    img = Image.new("RGB", (W, H), theme["grass"])
    px = img.load()
    # Mowing stripes, 32 pixels each, scrolling by with the road.
    band = theme["grass_band"]
    for y in range(H):
        f = 1 + band if (y // 32) % 2 == 0 else 1 - band
        row = shade(theme["grass"], f)
        for x in range(W):
            px[x, y] = row
    img = modulate(img, smooth_noise(W, H, seed, 40, 1.0), theme["grass_mottle"] / 128)
    img = modulate(img, noise_image(W, H, seed + 1, 128), theme["grass_grain"] / 128)
    return img


def _asphalt(theme, seed):
    w = ROAD_R - ROAD_L
    img = Image.new("RGB", (w, H), theme["asphalt"])
    # Darker tyre tracks worn along each lane.
    tracks = Image.new("L", (w, H), 0)
    tp = tracks.load()
    for lane in (200, 232, 264, 296, 328, 360, 392):
        for off in (-8, 8):
            cx = lane + off - ROAD_L
            for x in range(cx - 3, cx + 4):
                a = int(70 * (1 - abs(x - cx) / 4))
                for y in range(H):
                    tp[x, y] = max(tp[x, y], a)
    tracks = blur_tiling_y(tracks, 1.5)
    img = Image.composite(Image.new("RGB", (w, H), theme["tracks"]), img, tracks)
    img = modulate(img, smooth_noise(w, H, seed + 2, 28, 1.0), theme["asphalt_mottle"] / 128)
    img = modulate(img, noise_image(w, H, seed + 3, 128), theme["asphalt_grain"] / 128)
    return img


def _gloss(img, seed):
    """Glossy streaks and hairline cracks in the ice over the road."""
    rng = random.Random(seed)
    streaks = Image.new("L", (W, H), 0)
    cv = Canvas(W, H, k=1)
    cv.img = streaks
    for _ in range(30):
        x = rng.uniform(ROAD_L + 6, ROAD_R - 6)
        y = rng.uniform(0, H)
        length = rng.uniform(60, 220)
        width = rng.uniform(1.5, 6.0)
        alpha = int(rng.uniform(70, 150))
        lean = rng.uniform(-6, 6)
        for yy in _wrapped(y, length):
            cv.line([(x, yy - length / 2), (x + lean, yy + length / 2)], fill=alpha,
                    width=width)
    streaks = blur_tiling_y(streaks, 2.5)
    out = Image.composite(Image.new("RGB", (W, H), (250, 253, 255)), img, streaks)
    cracks = Canvas(W, H, k=SS)
    for _ in range(16):
        x = rng.uniform(ROAD_L + 10, ROAD_R - 10)
        y = rng.uniform(0, H)
        pts = [(x, y)]
        for _ in range(5):
            x += rng.uniform(-9, 9)
            y += rng.uniform(4, 14)
            pts.append((x, y))
        for dy in (-H, 0, H):
            cracks.line([(px, py + dy) for px, py in pts], fill=(110, 150, 196, 150),
                        width=0.8)
            cracks.line([(px + 0.9, py + dy + 0.6) for px, py in pts],
                        fill=(255, 255, 255, 170), width=0.6)
    out = out.convert("RGBA")
    out.alpha_composite(cracks.result())
    return out.convert("RGB")


def _kerbs(img, theme):
    px = img.load()
    red, white = theme["kerb"]
    for x0 in (ROAD_L - KERB, ROAD_R):
        for y in range(H):
            c = red if (y // 16) % 2 == 0 else white
            for x in range(x0, x0 + KERB):
                # Rounded profile: lighter on the crown, darker at the sides.
                t = (x - x0 + 0.5) / KERB
                f = 0.80 + 0.28 * math.sin(math.pi * t)
                px[x, y] = shade(c, f)
        outer = x0 if x0 < ROAD_L else x0 + KERB - 1
        for y in range(H):
            px[outer, y] = shade(px[outer, y], 0.6)


def _markings(theme):
    cv = Canvas(W, H, k=SS)
    col = rgba(theme["line"], theme["line_alpha"])
    for x in EDGE_LINES:
        cv.rect((x - 1.5, 0, x + 1.5, H), fill=col)
    for x in LANE_LINES:
        for y in range(0, H, 80):
            cv.rect((x - 1, y + 16, x + 1, y + 48), fill=col)
    return cv.img


def _rails(cv, theme):
    rail = theme["rail"]
    for x in RAILS:
        sh = cv.layer()
        sh.rect((x + 1, 0, x + 7, H), fill=(0, 0, 0, 90))
        cv.paste(sh, blur=1.2)
        for y in range(0, H, 32):
            cv.rect((x - 1, y + 12, x + 5, y + 18), fill=rgba(shade(rail, 0.45)))
        cv.rect((x, 0, x + 4, H), fill=rgba(rail))
        cv.rect((x + 0.5, 0, x + 1.5, H), fill=rgba(lighten(rail, 0.5)))
        cv.rect((x + 3, 0, x + 4, H), fill=rgba(shade(rail, 0.7)))
        if theme["snow_caps"]:
            cv.rect((x, 0, x + 2.2, H), fill=(250, 252, 255, 230))


def _tree_spots(seed):
    """Trees and bushes beside the road: (x, y, radius, kind), fixed by the
    seed; kind 0 a broadleaf, 1 a conifer, 2 a bush."""
    rng = random.Random(seed)
    spots = []
    # A dense wood beyond each guard rail, thinning toward it.
    for x0, x1 in ((-12, RAILS[0] - 16), (RAILS[1] + 20, W + 12)):
        for _ in range(34):
            x = rng.uniform(x0, x1)
            near = min(abs(x - RAILS[0]), abs(x - RAILS[1]))
            r = rng.uniform(10, 22) if near > 30 else rng.uniform(8, 13)
            spots.append((x, rng.uniform(0, H), r, 1 if rng.random() < 0.3 else 0))
    # A few bushes between the rail and the kerb.
    for x0, x1 in ((RAILS[0] + 12, ROAD_L - KERB - 10), (ROAD_R + KERB + 10, RAILS[1] - 8)):
        y = rng.uniform(0, 80)
        while y < H:
            spots.append((rng.uniform(x0, x1), y, rng.uniform(4.5, 7), 2))
            y += rng.uniform(90, 170)
    return spots


def _broadleaf(cv, x, y, r, lobes, dark, light, snow):
    # snow: None, or the tree's fixed snow flecks
    cv.circle(x, y, r, fill=rgba(shade(dark, 0.75)))
    for lx, ly, lr in lobes:
        cv.circle(x + lx, y + ly, lr, fill=rgba(shade(dark, 0.85)))
    for lx, ly, lr in lobes:
        cv.circle(x + lx - lr * 0.18, y + ly - lr * 0.18, lr * 0.78, fill=rgba(dark))
    for lx, ly, lr in lobes:
        cv.circle(x + lx - lr * 0.32, y + ly - lr * 0.32, lr * 0.45,
                  fill=rgba(mix(dark, light, 0.6)))
        cv.circle(x + lx - lr * 0.42, y + ly - lr * 0.42, lr * 0.2, fill=rgba(light))
        if snow:
            _snow_flecks(cv, x + lx - lr * 0.25, y + ly - lr * 0.25, lr * 0.7, snow)


def _snow_flecks(cv, x, y, r, flecks):
    """Snow lying on a lobe of a tree: a cap toward the light, broken up.
    `flecks` are (angle, distance, size) triples fixed per tree."""
    for a, d, f in flecks:
        cv.circle(x + d * r * math.cos(a), y + d * r * math.sin(a), f * r,
                  fill=(240, 246, 255, 235))


def _conifer(cv, x, y, r, dark, light, snow):
    pts, inner = [], []
    for i in range(16):
        a = 2 * math.pi * i / 16
        rr = r if i % 2 == 0 else r * 0.62
        pts.append((x + rr * math.cos(a), y + rr * math.sin(a)))
        inner.append((x - r * 0.12 + rr * 0.62 * math.cos(a), y - r * 0.12 + rr * 0.62 * math.sin(a)))
    cv.poly(pts, fill=rgba(shade(dark, 0.7)))
    cv.poly(inner, fill=rgba(shade(dark, 1.05)))
    cv.circle(x - r * 0.15, y - r * 0.15, r * 0.22, fill=rgba(mix(dark, light, 0.5)))
    if snow:
        _snow_flecks(cv, x - r * 0.15, y - r * 0.15, r * 0.75, snow)


def _trees(cv, theme, seed):
    rng = random.Random(seed + 7)
    spots = _tree_spots(seed)
    sh = cv.layer()
    for x, y, r, kind in spots:
        for yy in _wrapped(y, r + 10):
            sh.circle(x + r * 0.3, yy + r * 0.4, r * 1.02, fill=(0, 0, 0, 110))
    cv.paste(sh, blur=2.5)
    dark, light = theme["canopy"], theme["canopy_light"]
    for x, y, r, kind in sorted(spots, key=lambda s: (s[1], s[0])):
        flecks = [(rng.uniform(0, 2 * math.pi), rng.uniform(0, 0.7), rng.uniform(0.18, 0.36))
                  for _ in range(7)]
        snow = flecks if theme["snow_caps"] else None
        tint = rng.uniform(0.85, 1.15)
        d, l = shade(dark, tint), shade(light, tint)
        lobes = []
        for i in range(7):
            a = rng.uniform(0, 2 * math.pi)
            dist = rng.uniform(0.25, 0.55) * r
            lobes.append((dist * math.cos(a), dist * math.sin(a), r * rng.uniform(0.38, 0.55)))
        for yy in _wrapped(y, r + 2):
            if kind == 1:
                _conifer(cv, x, yy, r, shade(d, 0.8), l, snow)
            elif kind == 2:
                _broadleaf(cv, x, yy, r, lobes[:4], shade(d, 1.1), l, snow)
            else:
                _broadleaf(cv, x, yy, r, lobes, d, l, snow)


def road(theme, seed=640):
    img = _grass(theme, seed)
    img.paste(_asphalt(theme, seed), (ROAD_L, 0))
    if theme["gloss"]:
        img = _gloss(img, seed + 5)
    _kerbs(img, theme)
    cv = Canvas(W, H, k=SS)
    cv.img.alpha_composite(_markings(theme))
    _rails(cv, theme)
    _trees(cv, theme, seed)
    over = cv.result()
    out = img.convert("RGBA")
    out.alpha_composite(over)
    return out.convert("RGB")


def normal_road():
    return road(NORMAL)


def ice_road():
    return road(ICE)
