# The mini-map's course strip: start at the bottom (y 632), goal near the top
# (y 7), the cars' markers riding on it between x 14 and 50.
from PIL import Image

W, H = 64, 640
TRACK_L, TRACK_R = 14, 50     # the markers' span (614..650 on the screen)
START_Y, GOAL_Y = 632, 7


def _chequer(px, y0, rows, x0, x1):
    for y in range(y0, y0 + rows):
        for x in range(x0, x1):
            on = ((x - x0) // 2 + (y - y0) // 2) % 2 == 0
            px[x, y] = (250, 250, 250) if on else (20, 20, 24)


def mini_road():
    img = Image.new("RGB", (W, H))
    px = img.load()
    for y in range(H):
        for x in range(W):
            # A dark map panel with a faint grid.
            c = (18, 24, 34)
            if x % 8 == 0 or y % 8 == 0:
                c = (24, 32, 44)
            px[x, y] = c
    # The course: grass verges, kerb lines and asphalt.
    for y in range(GOAL_Y - 5, START_Y + 8):
        for x in range(TRACK_L - 4, TRACK_R + 4):
            if x < TRACK_L - 1 or x > TRACK_R:
                c = (40, 96, 44)
            elif x in (TRACK_L - 1, TRACK_R):
                c = (230, 60, 60) if (y // 4) % 2 == 0 else (240, 240, 240)
            else:
                c = (78, 82, 90)
            px[x, y] = c
        # Dashed centre line.
        if (y // 6) % 2 == 0:
            px[(TRACK_L + TRACK_R) // 2, y] = (150, 154, 160)
    # Distance marks every 25000 on the left (125 pixels).
    for k in range(1, 5):
        y = START_Y - 125 * k
        for x in range(TRACK_L - 8, TRACK_L - 4):
            px[x, y] = (200, 210, 224)
    # Start line just above the cars' starting markers, goal line at the top.
    _chequer(px, START_Y - 4, 4, TRACK_L, TRACK_R)
    _chequer(px, GOAL_Y - 4, 4, TRACK_L, TRACK_R)
    # A frame between the map and the side panel.
    for y in range(H):
        px[W - 1, y] = (60, 70, 90)
        px[W - 2, y] = (30, 36, 48)
    return img
