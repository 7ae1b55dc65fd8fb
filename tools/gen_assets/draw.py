# Drawing helpers: supersampled vector drawing in the picture's own pixel
# units, colour arithmetic, deterministic noise and vertically tiling filters.
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter


def clamp8(v):
    return 0 if v < 0 else 255 if v > 255 else int(round(v))


def mix(a, b, t):
    """Colour a blended toward b by t (0..1); alpha kept from a if present."""
    out = tuple(clamp8(a[i] + (b[i] - a[i]) * t) for i in range(3))
    return out + tuple(a[3:])


def shade(c, f):
    """Colour c darkened (f < 1) or brightened (f > 1) by a factor."""
    return tuple(clamp8(c[i] * f) for i in range(3)) + tuple(c[3:])


def lighten(c, t):
    return mix(c, (255, 255, 255), t)


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


class Canvas:
    """An RGBA picture drawn at k times its size, in final-pixel units."""

    def __init__(self, w, h, k=4, bg=(0, 0, 0, 0)):
        self.w, self.h, self.k = w, h, k
        self.img = Image.new("RGBA", (w * k, h * k), bg)

    def _p(self, pts):
        return [(x * self.k, y * self.k) for x, y in pts]

    def _box(self, box):
        x0, y0, x1, y1 = box
        return [x0 * self.k, y0 * self.k, x1 * self.k - 1, y1 * self.k - 1]

    def layer(self):
        """A blank layer of the same size to be composited later."""
        c = Canvas.__new__(Canvas)
        c.w, c.h, c.k = self.w, self.h, self.k
        c.img = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        return c

    def draw(self):
        return ImageDraw.Draw(self.img)

    def poly(self, pts, fill, outline=None, width=0):
        d = self.draw()
        d.polygon(self._p(pts), fill=fill)
        if outline is not None and width > 0:
            p = self._p(pts)
            d.line(p + [p[0]], fill=outline, width=max(1, int(width * self.k)),
                   joint="curve")

    def rect(self, box, fill):
        self.draw().rectangle(self._box(box), fill=fill)

    def rrect(self, box, r, fill, outline=None, width=0):
        self.draw().rounded_rectangle(
            self._box(box), radius=r * self.k, fill=fill, outline=outline,
            width=int(width * self.k))

    def ellipse(self, box, fill, outline=None, width=0):
        self.draw().ellipse(self._box(box), fill=fill, outline=outline,
                            width=int(width * self.k))

    def circle(self, cx, cy, r, fill, outline=None, width=0):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    def line(self, pts, fill, width):
        self.draw().line(self._p(pts), fill=fill,
                         width=max(1, int(round(width * self.k))), joint="curve")

    def arc(self, box, start, end, fill, width):
        self.draw().arc(self._box(box), start, end, fill=fill,
                        width=max(1, int(round(width * self.k))))

    def paste(self, other, blur=0.0):
        """Composites another layer over this one, optionally blurred first."""
        src = other.img
        if blur > 0:
            src = src.filter(ImageFilter.GaussianBlur(blur * self.k))
        self.img = Image.alpha_composite(self.img, src)

    def result(self):
        """The picture at its final size, box-filtered on premultiplied alpha."""
        if self.k == 1:
            return self.img.copy()
        pm = self.img.convert("RGBa").reduce(self.k)
        return pm.convert("RGBA")


def mirror_profile(cx, profile):
    """A closed outline from (y, half-width) pairs, symmetric about x = cx."""
    right = [(cx + hw, y) for y, hw in profile]
    left = [(cx - hw, y) for y, hw in reversed(profile)]
    return right + left


def noise_image(w, h, seed, amp):
    """Per-pixel noise around 128, deterministic; tiles in any direction."""
    rng = random.Random(seed)
    data = bytes(clamp8(128 + rng.uniform(-amp, amp)) for _ in range(w * h))
    return Image.frombytes("L", (w, h), data)


def blur_tiling_y(img, radius):
    """Gaussian blur that wraps top to bottom, so the result tiles vertically."""
    w, h = img.size
    tall = Image.new(img.mode, (w, h * 3))
    for i in range(3):
        tall.paste(img, (0, h * i))
    tall = tall.filter(ImageFilter.GaussianBlur(radius))
    return tall.crop((0, h, w, 2 * h))


def smooth_noise(w, h, seed, scale, amp):
    """Low-frequency noise (L, around 128) that tiles vertically with period h."""
    # Whole lattice rows per period, so the last row blends into the first.
    sw, sh = max(2, w // scale + 2), max(2, h // scale)
    rng = random.Random(seed)
    cells = [[rng.uniform(-1, 1) for _ in range(sw)] for _ in range(sh)]
    out = bytearray(w * h)
    for y in range(h):
        fy = y * sh / h
        y0 = int(fy)
        ty = fy - y0
        ty = ty * ty * (3 - 2 * ty)
        r0, r1 = cells[y0 % sh], cells[(y0 + 1) % sh]
        for x in range(w):
            fx = x / scale
            x0 = int(fx)
            tx = fx - x0
            tx = tx * tx * (3 - 2 * tx)
            a = r0[x0] + (r0[x0 + 1] - r0[x0]) * tx
            b = r1[x0] + (r1[x0 + 1] - r1[x0]) * tx
            out[y * w + x] = clamp8(128 + (a + (b - a) * ty) * amp)
    return Image.frombytes("L", (w, h), bytes(out))


def modulate(img, noise, strength):
    """Brightens or darkens img (RGB/RGBA) by noise (L around 128) times
    strength."""
    n = noise.point(lambda v: clamp8(128 + (v - 128) * strength))
    bands = list(img.split())
    for i in range(3):
        bands[i] = ImageChops.add(bands[i], n, 1.0, -128)
    return Image.merge(img.mode, bands)


def save_png(img, path):
    # Pillow writes no time chunk unless asked, so the bytes depend only on
    # the pixels.
    img.save(path, format="PNG", optimize=True)
