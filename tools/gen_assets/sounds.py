# The eight sound effects, in load order. Each is built from synthesis
# primitives, matched in loudness and encoded to MP3.
import math
import os
import tempfile

from .synth import (RATE, TAU, add, bandpass, decay, encode_mp3, envelope, fade,
                    highpass, lowpass, n_of, noise, normalise, rng_for, silence,
                    soft_limit, tone)

# How loud each effect strikes (RMS of its loudest 100 ms). The engine runs
# under everything for the whole race, so it sits a little lower.
LOUD = 0.24
ENGINE_LOUD = 0.17

# The engine loop: exactly 30 MP3 frames of 1152 samples, holding 32 firing
# cycles of 1080 samples (40.8 Hz, raised up to ~12 times by the revs).
FRAME = 1152
LOOP_FRAMES = 30
CYCLE = 1080
LOOP = FRAME * LOOP_FRAMES
assert LOOP % (2 * CYCLE) == 0


def master(x, fade_in, fade_out, lead=0.015):
    """Loudness matched, faded at both ends, with a moment of silence in
    front so the encoder's pre-echo falls on silence, not on the first sample
    the game plays."""
    return [0.0] * n_of(lead) + fade(normalise(x, LOUD), fade_in, fade_out)


def _engine_spectrum(rng):
    """Harmonic amplitudes of one firing cycle plus the half-order throb."""
    harm = []
    for k in range(1, 25):
        a = 1.0 / k ** 0.9
        if k in (2, 4):
            a *= 1.3
        harm.append((k, a * rng.uniform(0.7, 1.1), rng.uniform(0, TAU)))
    half = [(k, 0.22 / k, rng.uniform(0, TAU)) for k in (1, 3, 5, 7)]
    return harm, half


def engine_cycle_wave(freq_fn, seconds, rng, spectrum=None):
    """Engine tone following a firing frequency (Hz) over time."""
    harm, half = spectrum or _engine_spectrum(rng)
    n = n_of(seconds)
    out = [0.0] * n
    ph = 0.0
    for i in range(n):
        f = freq_fn(i / RATE)
        s = 0.0
        for k, a, p in harm:
            if k * f < 6000:
                s += a * math.sin(k * ph + p)
        for k, a, p in half:
            s += a * math.sin(k * ph / 2 + p)
        out[i] = s
        ph += TAU * f / RATE
    return out


def engine():
    rng = rng_for("engine")
    harm, half = _engine_spectrum(rng)
    period = 2 * CYCLE                      # the throb repeats every two firings
    table = [0.0] * period
    for i in range(period):
        s = 0.0
        for k, a, p in harm:
            s += a * math.sin(TAU * k * i / CYCLE + p)
        for k, a, p in half:
            s += a * math.sin(TAU * k * i / period + p)
        table[i] = s
    tone_part = [table[i % period] for i in range(LOOP)]
    # Combustion rasp: noise bursts at each firing, different per cycle but
    # the same on every pass of the loop. Filtered round the loop twice so the
    # filter's state at the end matches its start.
    jitter = [rng.uniform(0.75, 1.25) for _ in range(LOOP // CYCLE)]
    raw = [rng.uniform(-1, 1) for _ in range(LOOP)]
    shaped = []
    for i, v in enumerate(raw):
        c, t = divmod(i, CYCLE)
        shaped.append(v * jitter[c] * math.exp(-t / (CYCLE * 0.18)))
    filtered = lowpass(shaped + shaped, 900.0, passes=2)[LOOP:]
    peak_tone = max(abs(v) for v in tone_part)
    peak_noise = max(abs(v) for v in filtered)
    out = [a / peak_tone + 0.45 * b / peak_noise for a, b in zip(tone_part, filtered)]
    g = ENGINE_LOUD / math.sqrt(sum(v * v for v in out) / len(out))
    return soft_limit([v * g for v in out], 0.89)


def ignition():
    rng = rng_for("ignition")
    out = silence(2.3)
    # The starter motor turning the engine over against its compression.
    crank_len = 0.95
    motor = tone(lambda t: 170 + 25 * t, crank_len,
                 harmonics=((1, 1.0), (2, 0.5), (3, 0.33), (4, 0.2), (5, 0.12)))
    chug = [0.35 + 0.65 * math.sin(math.pi * 8.5 * i / RATE) ** 2 for i in range(len(motor))]
    grind = bandpass(noise(crank_len, rng), 1400, 0.8)
    crank = [0.5 * m * c + 0.35 * g * c for m, c, g in zip(motor, chug, grind)]
    crank = envelope(crank, [(0, 0), (0.05, 1), (crank_len - 0.1, 1), (crank_len, 0)])
    add(out, crank)
    # The first firings, then the engine catches, revs once and settles.
    for t0, g in ((0.72, 0.6), (0.84, 0.8), (0.93, 0.7), (1.0, 1.0)):
        thump = decay(tone(lambda t: 70 - 30 * t, 0.15), 0.04)
        puff = decay(lowpass(noise(0.12, rng), 700, 2), 0.03)
        add(out, [a + 2.0 * b for a, b in zip(thump, puff)], t0, 0.9 * g)

    def revs(t):
        # Idle 42 Hz, a blip to 95 Hz, back to idle.
        if t < 0.25:
            return 45 + 50 * (t / 0.25) ** 1.5
        if t < 0.95:
            return 42 + 53 * math.exp(-(t - 0.25) / 0.22)
        return 42.0
    run = engine_cycle_wave(revs, 1.3, rng)
    rasp = lowpass(noise(1.3, rng), 900, 2)
    run = [a / 3.0 + 1.2 * b for a, b in zip(run, rasp)]
    run = envelope(run, [(0, 0), (0.04, 1), (0.9, 0.9), (1.3, 0)])
    add(out, run, 1.0)
    return master(out, 0.004, 0.08)


def signal():
    """Three short beeps a second apart, then the long high one as the race
    starts three seconds after the first."""
    out = silence(3.9)
    beep_h = ((1, 1.0), (2, 0.12), (3, 0.3), (5, 0.1))
    for t0 in (0.0, 1.0, 2.0):
        b = tone(784.0, 0.32, beep_h)
        add(out, envelope(b, [(0, 0), (0.005, 1), (0.28, 0.85), (0.32, 0)]), t0)
    long = tone(1568.0, 0.85, beep_h)
    add(out, envelope(long, [(0, 0), (0.005, 1), (0.7, 0.8), (0.85, 0)]), 3.0)
    return master(out, 0.003, 0.03)


def slip():
    """Tyres squealing as the car slides on water."""
    rng = rng_for("slip")
    dur = 0.6
    wobble = [rng.uniform(-1, 1) for _ in range(40)]

    def freq(t):
        k = t * 60
        i = int(k)
        w = wobble[i % 40] + (wobble[(i + 1) % 40] - wobble[i % 40]) * (k - i)
        return 1180 + 70 * math.sin(TAU * 6 * t) + 45 * w - 120 * t
    squeal = tone(freq, dur, harmonics=((1, 1.0), (2, 0.45), (3, 0.3), (4, 0.12)))
    flutter = [0.75 + 0.25 * math.sin(TAU * 37 * i / RATE + 2 * math.sin(TAU * 5 * i / RATE))
               for i in range(len(squeal))]
    hiss = bandpass(noise(dur, rng), 3000, 1.2)
    out = [s * f + 0.5 * h for s, f, h in zip(squeal, flutter, hiss)]
    out = envelope(out, [(0, 0), (0.04, 1), (0.42, 0.9), (dur, 0)])
    return master(out, 0.003, 0.03)


def crash():
    """A hard impact: a body thump, crunching metal, debris settling."""
    rng = rng_for("crash")
    out = silence(1.2)
    thump = decay(tone(lambda t: 38 + 80 * math.exp(-t / 0.05), 0.6), 0.13, 0.001)
    add(out, thump, 0.0, 1.0)
    burst = decay(lowpass(noise(0.7, rng), 3500), 0.09, 0.001)
    add(out, burst, 0.0, 1.1)
    rumble = decay(lowpass(noise(1.1, rng), 300, 2), 0.3, 0.005)
    add(out, rumble, 0.0, 2.5)
    for f, tau, a in ((412, 0.35, 0.5), (687, 0.28, 0.45), (1133, 0.22, 0.35),
                      (1590, 0.18, 0.3), (2290, 0.12, 0.25), (3120, 0.09, 0.2)):
        ring = decay(tone(f * rng.uniform(0.97, 1.03), 0.9, phase=rng.uniform(0, TAU)), tau, 0.001)
        add(out, ring, 0.004, a * 0.45)
    t = 0.07
    while t < 0.8:
        f = rng.uniform(2200, 6000)
        clink = decay(tone(f, 0.08, ((1, 1.0), (2.7, 0.4))), 0.012, 0.0005)
        add(out, clink, t, 0.25 * (1 - t / 0.9))
        t += rng.uniform(0.025, 0.09)
    out = envelope(out, [(0, 1), (0.9, 1), (1.2, 0)])
    return master(out, 0.001, 0.05)


def _brass(freq, dur, rng):
    h = [(k, 1.0 / k ** 0.75) for k in range(1, 11)]
    body = tone(freq, dur, h, phase=rng.uniform(0, TAU), vibrato=(5.5, 0.005, 0.25))
    soft = tone(freq, dur, h[:3], phase=0.0)
    # Brassy: the upper harmonics bloom in just after the attack.
    out = []
    for i, (b, s) in enumerate(zip(body, soft)):
        t = i / RATE
        bloom = min(1.0, t / 0.05)
        out.append(s * (1 - bloom) * 0.7 + b * bloom)
    release = min(0.06, dur / 3)
    return envelope(out, [(0, 0), (0.012, 1), (0.06, 0.85), (dur - release, 0.8), (dur, 0)])


def goal():
    """A short victory fanfare: a rising call and a held major chord."""
    rng = rng_for("goal")
    out = silence(2.3)
    c5, e5, g5, c6 = 523.25, 659.25, 783.99, 1046.5
    for t0, f, d in ((0.0, 392.0, 0.12), (0.14, c5, 0.12), (0.28, e5, 0.12),
                     (0.42, g5, 0.26), (0.70, e5, 0.12), (0.84, g5, 0.12)):
        add(out, _brass(f, d, rng), t0, 0.8)
    for f, g in ((c5, 0.55), (e5, 0.5), (g5, 0.5), (c6, 0.6)):
        add(out, _brass(f, 1.3, rng), 0.98, g)
    timp = decay(tone(65.4, 1.0, ((1, 1.0), (1.5, 0.3), (2, 0.2))), 0.35, 0.003)
    add(out, timp, 0.98, 1.2)
    out = envelope(out, [(0, 1), (1.9, 1), (2.3, 0)])
    return master(out, 0.003, 0.05)


def alarm():
    """A two-tone warning: ice or a tunnel ahead."""
    out = silence(1.0)
    square = ((1, 1.0), (3, 1 / 3), (5, 1 / 5), (7, 1 / 7))
    for i in range(4):
        f = 988.0 if i % 2 == 0 else 740.0
        b = tone(f, 0.2, square)
        add(out, envelope(b, [(0, 0), (0.004, 1), (0.185, 1), (0.2, 0)]), 0.02 + 0.24 * i)
    return master(out, 0.003, 0.02)


def contact():
    """A hollow plastic knock as a car clips a cone."""
    rng = rng_for("contact")
    out = silence(0.2)
    add(out, decay(tone(lambda t: 240 - 500 * t, 0.2), 0.045, 0.001), 0.0, 1.0)
    add(out, decay(tone(720, 0.2, ((1, 1.0), (2.3, 0.3))), 0.03, 0.0005), 0.0, 0.6)
    add(out, decay(tone(1650, 0.1), 0.012, 0.0005), 0.0, 0.35)
    click = decay(highpass(noise(0.02, rng), 1500), 0.003, 0.0002)
    add(out, click, 0.0, 0.6)
    return master(out, 0.0008, 0.02)


SOUNDS = [
    ("se00ignition.mp3", ignition),
    ("se01signal.mp3", signal),
    ("se02engine.mp3", engine),
    ("se03slip.mp3", slip),
    ("se04crash.mp3", crash),
    ("se05goal.mp3", goal),
    ("se06alarm.mp3", alarm),
    ("se07contact.mp3", contact),
]


def write_all(out_dir):
    names = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, make in SOUNDS:
            encode_mp3(make(), os.path.join(out_dir, name), tmp)
            names.append(name)
    return names


