# The image font: two styles of 16 x 32 glyphs for the codes 32 to 131,
# rendered from DejaVu (free to render and embed) and given an outline.
import math

from PIL import Image, ImageChops, ImageDraw, ImageFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
W, H = 16, 32
SS = 8            # supersampling
FIRST, LAST = 32, 131

# Style 0: bold upright, white fading to warm yellow, dark outline: the panel,
# the prompt and the big result words. Style 1: bold italic, yellow to orange
# to red, dark red outline: the title line.
STYLES = [
    dict(font="DejaVuSansCondensed-Bold.ttf", cap=18.0, top=4.5, ink_w=10.4,
         grad=[(0.0, (255, 255, 255)), (0.45, (255, 250, 214)), (1.0, (255, 200, 40))],
         outline=(12, 16, 40), out_w=1.3, shadow=(0, 0, 0, 150)),
    dict(font="DejaVuSansCondensed-BoldOblique.ttf", cap=18.0, top=4.5, ink_w=10.4,
         grad=[(0.0, (255, 252, 150)), (0.4, (255, 210, 40)), (0.75, (255, 132, 16)),
               (1.0, (220, 50, 10))],
         outline=(70, 10, 4), out_w=1.3, shadow=(0, 0, 0, 170)),
]


def _font_for(style):
    """The font size whose capital H is `cap` glyph pixels tall at SS."""
    path = DEJAVU + style["font"]
    probe = ImageFont.truetype(path, 400)
    x0, y0, x1, y1 = probe.getbbox("H")
    size = int(round(400 * style["cap"] * SS / (y1 - y0)))
    font = ImageFont.truetype(path, size)
    return font, font.getbbox("H")[1]


def _gradient(style):
    """A vertical colour ramp over the glyph cell, at SS."""
    stops = style["grad"]
    top = style["top"] * SS
    span = style["cap"] * SS
    ramp = Image.new("RGBA", (W * SS, H * SS))
    d = ImageDraw.Draw(ramp)
    for y in range(H * SS):
        t = min(1.0, max(0.0, (y - top) / span))
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t0 <= t <= t1:
                f = (t - t0) / (t1 - t0) if t1 > t0 else 0.0
                c = tuple(int(round(c0[i] + (c1[i] - c0[i]) * f)) for i in range(3))
                break
        d.line([(0, y), (W * SS, y)], fill=c + (255,))
    return ramp


def _glyph_mask(ch, font, cap_top, style):
    """The glyph's coverage at SS, squeezed to fit the ink width, placed with
    the capital's top at `top` and centred across the cell."""
    if not ch.strip():
        return None
    big = Image.new("L", (W * SS * 4, H * SS * 2), 0)
    ImageDraw.Draw(big).text((W * SS, 0), ch, font=font, fill=255)
    bbox = big.getbbox()
    if bbox is None:
        return None
    x0, y0, x1, y1 = bbox
    ink = big.crop((x0, 0, x1, big.size[1]))
    max_w = int(style["ink_w"] * SS)
    if ink.size[0] > max_w:
        ink = ink.resize((max_w, ink.size[1]), Image.LANCZOS)
    mask = Image.new("L", (W * SS, H * SS), 0)
    # Centred half a pixel left of the middle: the shadow falls to the right.
    dx = (W * SS - ink.size[0]) // 2 - SS // 2
    dy = int(style["top"] * SS) - cap_top
    mask.paste(ink, (dx, dy))
    return mask


def _dilate(mask, r):
    """The coverage mask grown by a disc of radius r (pixels at SS): the union
    of its copies shifted around rings of that disc."""
    out = mask.copy()
    for ring in (r, r * 2 / 3, r / 3):
        steps = max(8, int(2 * math.pi * ring / 2))
        for i in range(steps):
            a = 2 * math.pi * i / steps
            dx, dy = int(round(ring * math.cos(a))), int(round(ring * math.sin(a)))
            shifted = Image.new("L", mask.size, 0)
            shifted.paste(mask, (dx, dy))
            out = ImageChops.lighter(out, shifted)
    return out


def render_glyph(ch, style, font, cap_top, ramp):
    mask = _glyph_mask(ch, font, cap_top, style)
    cell = Image.new("RGBA", (W * SS, H * SS), (0, 0, 0, 0))
    if mask is None:
        return cell.resize((W, H))
    outline = _dilate(mask, style["out_w"] * SS)
    shadow = Image.new("L", cell.size, 0)
    shadow.paste(outline.crop((0, 0, cell.size[0] - SS, cell.size[1] - SS)), (SS, SS))
    cell.paste(Image.new("RGBA", cell.size, style["shadow"]), (0, 0), shadow)
    cell.alpha_composite(Image.composite(
        Image.new("RGBA", cell.size, style["outline"] + (255,)), cell, outline))
    cell = Image.composite(ramp, cell, mask)
    return cell.convert("RGBa").reduce(SS).convert("RGBA")


def font_sheet():
    sheet = Image.new("RGBA", (256, 448), (0, 0, 0, 0))
    for s, style in enumerate(STYLES):
        font, cap_top = _font_for(style)
        ramp = _gradient(style)
        # Codes 127 to 131 have no picture: their cells stay empty.
        for code in range(FIRST, 127):
            glyph = render_glyph(chr(code), style, font, cap_top, ramp)
            i = code - FIRST
            sheet.alpha_composite(glyph, (W * (i % 16), 224 * s + H * (i // 16)))
    return sheet
