# Sound synthesis in plain Python: oscillators, noise, filters, envelopes,
# loudness matching and MP3 encoding through lame.
import math
import os
import random
import struct
import subprocess
import wave

RATE = 44100
TAU = 2 * math.pi


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def n_of(seconds):
    return int(round(seconds * RATE))


def add(dst, src, at=0.0, gain=1.0):
    """Mixes src into dst starting at time `at` (seconds); dst grows if needed."""
    start = n_of(at)
    end = start + len(src)
    if end > len(dst):
        dst.extend([0.0] * (end - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain
    return dst


def tone(freq, seconds, harmonics=((1, 1.0),), phase=0.0, vibrato=(0.0, 0.0, 0.0)):
    """Additive tone; freq may be a number or a function of time. vibrato is
    (rate Hz, depth as a fraction, onset seconds)."""
    n = n_of(seconds)
    out = [0.0] * n
    ph = phase
    rate, depth, onset = vibrato
    for i in range(n):
        t = i / RATE
        f = freq(t) if callable(freq) else freq
        if depth and t > onset:
            f *= 1 + depth * min(1.0, (t - onset) / 0.15) * math.sin(TAU * rate * t)
        s = 0.0
        for k, a in harmonics:
            s += a * math.sin(k * ph)
        out[i] = s
        ph += TAU * f / RATE
    return out


def noise(seconds, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n_of(seconds))]


def lowpass(x, cutoff, passes=1):
    """One-pole low-pass, applied `passes` times."""
    a = math.exp(-TAU * cutoff / RATE)
    for _ in range(passes):
        y = 0.0
        out = []
        for v in x:
            y = (1 - a) * v + a * y
            out.append(y)
        x = out
    return x


def highpass(x, cutoff):
    lp = lowpass(x, cutoff)
    return [v - l for v, l in zip(x, lp)]


def bandpass(x, centre, q):
    """RBJ biquad band-pass (0 dB peak gain)."""
    w = TAU * centre / RATE
    alpha = math.sin(w) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
    b0, b2, a1, a2 = b0 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, v
        y2, y1 = y1, y
        out.append(y)
    return out


def envelope(x, points):
    """Multiplies x by a piecewise-linear envelope of (seconds, level) points."""
    out = []
    j = 0
    for i, v in enumerate(x):
        t = i / RATE
        while j + 1 < len(points) and points[j + 1][0] <= t:
            j += 1
        if j + 1 < len(points):
            (t0, l0), (t1, l1) = points[j], points[j + 1]
            level = l0 + (l1 - l0) * (t - t0) / (t1 - t0) if t1 > t0 else l1
        else:
            level = points[-1][1]
        out.append(v * level)
    return out


def decay(x, tau, attack=0.002):
    out = []
    for i, v in enumerate(x):
        t = i / RATE
        a = min(1.0, t / attack) if attack > 0 else 1.0
        out.append(v * a * math.exp(-t / tau))
    return out


def fade(x, fade_in=0.004, fade_out=0.03):
    """Smooth (raised-cosine) fades at both ends, ending exactly on zero."""
    n = len(x)
    fi, fo = n_of(fade_in), n_of(fade_out)
    out = list(x)
    for i in range(min(fi, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fi)
    for i in range(min(fo, n)):
        out[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fo)
    return out


def soft_limit(x, ceiling):
    """Leaves quiet samples alone and rounds peaks off below the ceiling."""
    knee = ceiling * 0.7
    out = []
    for v in x:
        a = abs(v)
        if a > knee:
            a = knee + (ceiling - knee) * math.tanh((a - knee) / (ceiling - knee))
            v = math.copysign(a, v)
        out.append(v)
    return out


def window_rms(x, seconds=0.1):
    """RMS of the loudest window: how loud the sound strikes the ear."""
    n = max(1, n_of(seconds))
    acc = sum(v * v for v in x[:n])
    best = acc
    for i in range(n, len(x)):
        acc += x[i] * x[i] - x[i - n] * x[i - n]
        if acc > best:
            best = acc
    return math.sqrt(max(best, 0.0) / n)


def normalise(x, target, ceiling=0.89):
    """Scaled so its loudest window has RMS `target`, peaks kept under the
    ceiling."""
    g = target / max(window_rms(x), 1e-9)
    return soft_limit([v * g for v in x], ceiling)


def to_pcm16(x):
    return b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
                    for v in x)


def write_wav(path, x):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(to_pcm16(x))


LAME = ["lame", "--quiet", "-m", "m", "-b", "96", "--cbr", "-q", "2",
        "--resample", "44.1", "--noreplaygain"]


def encode_mp3(x, path, tmp_dir):
    """lame with fixed options and no ID3 tag: the same PCM gives the same
    bytes. Its info frame keeps the encoder delay and padding, which gapless
    decoders use to give back exactly these samples."""
    wav = os.path.join(tmp_dir, os.path.basename(path) + ".wav")
    write_wav(wav, x)
    subprocess.run(LAME + [wav, path], check=True)
    os.remove(wav)


def rng_for(name):
    return random.Random(sum(ord(c) * 131 ** i for i, c in enumerate(name)) & 0xFFFFFFFF)
