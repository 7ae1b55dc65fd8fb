# The headlight view in a tunnel: black everywhere but a cone of light ahead
# of the player's car, whose centre stands at (128, 290) in the picture.
import math

from PIL import Image

W, H = 256, 299
CAR_X, CAR_Y = 128, 290
APEX_Y = 276          # where the beams leave the car's nose
SPREAD = 0.31         # half-width gained per pixel ahead
EDGE = 14.0           # soft edge of the beam, widening with distance
FAR_FADE = (150, 0)   # the beam fades out between these rows (y)


def _smooth(t):
    t = 0.0 if t < 0 else 1.0 if t > 1 else t
    return t * t * (3 - 2 * t)


def darkness(x, y):
    """0 where the light falls clear, 1 in full darkness."""
    d = APEX_Y - y
    if d < 0:
        beam = 1.0
    else:
        hw = 13.0 + d * SPREAD
        soft = EDGE + d * 0.08
        beam = _smooth((abs(x + 0.5 - CAR_X) - hw + soft * 0.5) / soft)
        # Far away the light thins out into the dark.
        far = _smooth((FAR_FADE[0] - y) / (FAR_FADE[0] - FAR_FADE[1]))
        beam = max(beam, 0.9 * far)
    # The glow around the car itself.
    r = math.hypot(x + 0.5 - CAR_X, (y + 0.5 - CAR_Y) * 1.2)
    glow = _smooth((r - 20.0) / 16.0)
    return min(beam, glow)


def light_image():
    img = Image.new("RGBA", (W, H))
    px = img.load()
    for y in range(H):
        for x in range(W):
            a = int(round(255 * darkness(x, y)))
            px[x, y] = (0, 0, 0, a)
    return img
