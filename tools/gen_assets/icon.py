# The window icon: the player's car on a racing badge, 256 x 256, with
# smaller copies for the sizes desktops ask for.
from PIL import Image

from .cars import draw_car
from .draw import Canvas

SIZE = 256


def icon_image():
    cv = Canvas(SIZE, SIZE, k=4)
    # A rounded badge: dark asphalt with a chequered band and kerb stripes.
    sh = cv.layer()
    sh.rrect((10, 14, 250, 254), 44, fill=(0, 0, 0, 140))
    cv.paste(sh, blur=5)
    cv.rrect((6, 6, 250, 250), 44, fill=(236, 120, 20, 255))
    cv.rrect((14, 14, 242, 242), 38, fill=(44, 46, 54, 255))
    band = cv.layer()
    for i in range(24):
        for j in range(3):
            if (i + j) % 2 == 0:
                band.rect((14 + i * 10, 26 + j * 10, 24 + i * 10, 36 + j * 10),
                          fill=(240, 240, 240, 255))
    # Speed streaks behind the car.
    for x, y0, y1 in ((70, 150, 236), (186, 150, 236), (92, 190, 244), (164, 190, 244)):
        band.line([(x, y0), (x, y1)], fill=(250, 200, 40, 200), width=5)
    mask = Canvas(SIZE, SIZE, k=4)
    mask.rrect((14, 14, 242, 242), 38, fill=(255, 255, 255, 255))
    clipped = Image.new("RGBA", band.img.size, (0, 0, 0, 0))
    clipped.paste(band.img, (0, 0), mask.img.split()[3])
    cv.img.alpha_composite(clipped)
    # The player's white-and-red racer, large, nose up and a little turned.
    car = Canvas(SIZE, SIZE, k=4)
    draw_car(car, 0, cx=128, top=42, s=5.6)
    turned = car.img.rotate(-12, resample=Image.BICUBIC, center=(128 * 4, 132 * 4))
    cv.img.alpha_composite(turned)
    return cv.result()


def icons():
    big = icon_image()
    out = {"icon.png": big}
    for n in (16, 24, 32, 48):
        out["icon_%d.png" % n] = big.resize((n, n), Image.LANCZOS)
    return out
