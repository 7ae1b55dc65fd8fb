#!/usr/bin/env python3
"""The game's benchmark, measured from outside the game (bench/run starts it).

Every figure is the median of several runs; every ratio is taken against the
floor program (bench/floor.cpp) measured in the same run, side by side:

  start-up     process start until the window first shows colour (Xlib
               watcher bench_first_frame), game against the floor's one frame
  CPU          utime+stime from /proc/PID/stat per second of wall time while
               racing with Z held in a real window under Xvfb, against the
               floor presenting a full-screen picture 60 times a second
  memory       VmHWM from /proc/PID/status at the end of the same runs
  pacing       the times of SDL_RenderPresent calls while racing, from a perf
               uprobe (root) or else ltrace
  headless     the replay harness timed over 8000 race passes, drawn (one
               --shot makes every pass render) and undrawn, less the same run
               stopped before the first race pass (undrawn: fastest of three)
"""
import argparse
import datetime
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RACE_PASSES = 8000
CPU_SECONDS = 5.0
PACE_SECONDS = 5.0
COUNTDOWN_SECONDS = 6.5  # S to the race start is 6 s
CLK_TCK = os.sysconf("SC_CLK_TCK")


def log(*words):
    print(*words, file=sys.stderr, flush=True)


# --- X server and windows -----------------------------------------------------


class Xvfb:
    # -noreset: the server otherwise resets whenever its last client leaves,
    # and a game connecting meanwhile is dropped.
    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise SystemExit("bench: Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


def xdotool(env, *args, timeout=15):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                          timeout=timeout, check=True).stdout.strip()


def find_window(env, title):
    out = xdotool(env, "search", "--sync", "--name", "^%s$" % title)
    return out.splitlines()[0]


def start(args, cwd, env):
    # Its own process group: whatever it forks (SDL forks for a message box)
    # ends with it.
    return subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def end(proc):
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=5)
            return
        except subprocess.TimeoutExpired:
            pass


# --- what is read from /proc --------------------------------------------------


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)


def cpu_per_second(pid, seconds):
    t0, c0 = time.monotonic(), cpu_ticks(pid)
    time.sleep(seconds)
    t1, c1 = time.monotonic(), cpu_ticks(pid)
    return (c1 - c0) / CLK_TCK / (t1 - t0)


def peak_memory_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


# --- pass timing with a public tracer ----------------------------------------


class PerfProbe:
    """A uprobe on SDL2's SDL_RenderPresent, timed by the kernel."""
    name = "perf uprobe"

    def __init__(self, library):
        self.event = None
        out = subprocess.run(["perf", "probe", "-q", "-x", library, "SDL_RenderPresent"],
                             capture_output=True, text=True)
        match = re.search(r"(probe_\w+:SDL_RenderPresent)", out.stdout + out.stderr)
        listed = subprocess.run(["perf", "probe", "-l"], capture_output=True, text=True).stdout
        match = match or re.search(r"(probe_\w+:SDL_RenderPresent\w*)", listed)
        if out.returncode != 0 and not match:
            raise OSError(out.stderr.strip())
        self.event = match.group(1)

    def times(self, pid, seconds, work):
        data = os.path.join(work, "pace.data")
        subprocess.run(["perf", "record", "-q", "-e", self.event, "-p", str(pid), "-o", data,
                        "--", "sleep", str(seconds)], capture_output=True, check=True)
        out = subprocess.run(["perf", "script", "-F", "time", "-i", data], capture_output=True,
                             text=True, check=True).stdout
        return [float(t.rstrip(":")) * 1000.0 for t in out.split()]

    def close(self):
        if self.event:
            subprocess.run(["perf", "probe", "-q", "-d", self.event], capture_output=True)


class Ltrace:
    """ltrace's own timestamps of each SDL_RenderPresent call."""
    name = "ltrace"

    def times(self, pid, seconds, work):
        out = os.path.join(work, "pace.ltrace")
        subprocess.run(["timeout", "-s", "INT", str(seconds), "ltrace", "-p", str(pid), "-tt",
                        "-e", "SDL_RenderPresent", "-o", out], capture_output=True)
        stamps = []
        with open(out) as f:
            for line in f:
                match = re.search(r"(\d+):(\d+):(\d+\.\d+) .*SDL_RenderPresent", line)
                if match:
                    h, m, s = match.groups()
                    stamps.append((int(h) * 3600 + int(m) * 60 + float(s)) * 1000.0)
        return stamps

    def close(self):
        pass


def choose_tracer(library):
    if os.geteuid() == 0 and shutil.which("perf"):
        try:
            return PerfProbe(library)
        except (OSError, subprocess.CalledProcessError) as error:
            log("bench: perf uprobe unavailable (%s); using ltrace" % error)
    return Ltrace()


def percentile(values, p):
    ordered = sorted(values)
    k = (len(ordered) - 1) * p / 100.0
    lo = int(k)
    hi = min(lo + 1, len(ordered) - 1)
    return ordered[lo] + (ordered[hi] - ordered[lo]) * (k - lo)


def pacing(stamps):
    gaps = [b - a for a, b in zip(stamps, stamps[1:])]
    if len(gaps) < 10:
        raise SystemExit("bench: too few presents traced (%d)" % len(stamps))
    return {
        "rate": len(gaps) * 1000.0 / (stamps[-1] - stamps[0]),
        "mean": statistics.fmean(gaps),
        "p99": percentile(gaps, 99),
        "min": min(gaps),
        "under16": sum(1 for g in gaps if g < 16.0) / len(gaps),
    }


# --- the runs -----------------------------------------------------------------


class Bench:
    def __init__(self, build, runs):
        self.build = build
        self.runs = runs
        self.game = os.path.join(build, "zorva-racing")
        self.replay = os.path.join(build, "zorva-replay")
        self.floor = os.path.join(build, "bench", "bench_floor")
        self.watch = os.path.join(build, "bench", "bench_first_frame")
        self.work = tempfile.mkdtemp(prefix="zorva-bench-")
        self.game_dir = os.path.join(self.work, "game")
        os.mkdir(self.game_dir)
        for name in os.listdir(os.path.join(build, "run")):
            if name.endswith((".png", ".mp3")):
                shutil.copy(os.path.join(build, "run", name), self.game_dir)
        self.x = Xvfb()
        # The one-copy lock lives in this run's own folder.
        self.env = dict(os.environ, DISPLAY=self.x.display, XDG_RUNTIME_DIR=self.work)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env["SDL_VIDEODRIVER"] = "x11"

    def close(self):
        self.x.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def fresh_game_dir(self):
        # The starting best time, 300 s: without the file the game's first
        # start stops at a message box.
        with open(os.path.join(self.game_dir, "score.dat"), "wb") as f:
            f.write((300).to_bytes(4, "little"))

    # start-up

    def first_frame(self, program, extra_env=None):
        self.fresh_game_dir()
        env = dict(self.env, **(extra_env or {}))
        out = subprocess.run([self.watch, "20", *program], cwd=self.game_dir, env=env,
                             capture_output=True, text=True, check=True, timeout=60).stdout.split()
        return float(out[0]), float(out[1])

    def startup(self):
        kinds = {
            "game": ([self.game], None),
            "floor": ([self.floor, "once"], None),
            "game_dummy": ([self.game], {"SDL_AUDIODRIVER": "dummy"}),
        }
        for program, extra in kinds.values():  # warms the file cache
            self.first_frame(program, extra)
        result = {k: [] for k in kinds}
        for i in range(self.runs):
            for kind, (program, extra) in kinds.items():
                result[kind].append(self.first_frame(program, extra))
            log("start-up run %d: game %.1f ms, floor %.1f ms, game with dummy audio %.1f ms" %
                (i + 1, result["game"][-1][1], result["floor"][-1][1], result["game_dummy"][-1][1]))
        return result

    # racing in a real window

    def window_run(self, tracer, is_game):
        self.fresh_game_dir()
        proc = start([self.game] if is_game else [self.floor, "run"], self.game_dir, self.env)
        held = []
        try:
            wid = find_window(self.env, "ZORVA RACING" if is_game else "ZORVA FLOOR")
            if is_game:
                xdotool(self.env, "windowfocus", "--sync", wid)
                xdotool(self.env, "keydown", "s")
                time.sleep(0.1)
                xdotool(self.env, "keyup", "s")
                xdotool(self.env, "keydown", "z")
                held.append("z")
                time.sleep(COUNTDOWN_SECONDS)
            else:
                time.sleep(1.0)
            cpu = cpu_per_second(proc.pid, CPU_SECONDS)
            stamps = tracer.times(proc.pid, PACE_SECONDS, self.work)
            if proc.poll() is not None:
                raise SystemExit("bench: the program ended during its run")
            memory = peak_memory_mb(proc.pid)
        finally:
            for key in held:
                xdotool(self.env, "keyup", key)
            end(proc)
        return {"cpu": cpu, "memory": memory, **pacing(stamps)}

    def window(self):
        library = sdl_library(self.floor)
        tracer = choose_tracer(library)
        result = {"game": [], "floor": [], "tracer": tracer.name}
        try:
            for i in range(self.runs):
                result["game"].append(self.window_run(tracer, True))
                result["floor"].append(self.window_run(tracer, False))
                g, f = result["game"][-1], result["floor"][-1]
                log("window run %d: CPU %.3f / %.3f s per s, VmHWM %.1f / %.1f MB, "
                    "mean pass %.2f ms, p99 %.2f ms" %
                    (i + 1, g["cpu"], f["cpu"], g["memory"], f["memory"], g["mean"], g["p99"]))
        finally:
            tracer.close()
        return result

    # the harness

    def race_span(self, keys):
        """The first race pass and the number of race passes to time."""
        trace = os.path.join(self.work, "race.trace")
        self.replay_run(keys, RACE_PASSES + 2000, False, trace)
        first = last = None
        with open(trace) as f:
            for line in f:
                words = line.split()
                if words[0] != "F":
                    continue
                if words[3] == "2":
                    first = first or int(words[1])
                    last = int(words[1])
                elif first is not None:
                    break
        if first is None:
            raise SystemExit("bench: the race did not start in the harness")
        return first, min(RACE_PASSES, last - first + 1)

    def replay_run(self, keys, frames, drawn, trace=os.devnull):
        self.fresh_game_dir()
        args = [self.replay, "--keys", keys, "--frames", str(frames), "--dir", self.game_dir,
                "--trace", trace]
        if drawn:
            args += ["--shot", "%d:%s" % (frames, os.path.join(self.work, "last.png"))]
        t0 = time.perf_counter()
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL, timeout=600)
        return time.perf_counter() - t0

    def headless(self):
        keys = os.path.join(HERE, "keys", "race.keys")
        first, passes = self.race_span(keys)
        result = {"drawn": [], "undrawn": [], "first": first, "passes": passes}
        for i in range(self.runs):
            # An undrawn run is short next to the jitter of a process start:
            # each of its two timings is the fastest of three.
            for kind, drawn, tries in (("drawn", True, 1), ("undrawn", False, 3)):
                whole = min(self.replay_run(keys, first - 1 + passes, drawn) for _ in range(tries))
                start = min(self.replay_run(keys, first - 1, drawn) for _ in range(tries))
                result[kind].append((whole - start) / passes)
            log("harness run %d: %.3f ms drawn, %.1f us undrawn per race pass" %
                (i + 1, result["drawn"][-1] * 1e3, result["undrawn"][-1] * 1e6))
        return result


def sdl_library(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    match = re.search(r"libSDL2-2\.0\.so\.0 => (\S+)", out)
    if not match:
        raise SystemExit("bench: %s does not link SDL2" % program)
    return os.path.realpath(match.group(1))


# --- the table ----------------------------------------------------------------


def med(values):
    return statistics.median(values)


def verdict(ok):
    return "yes" if ok else "**no**"


def table(start, window, harness, runs, load_at_start):
    game_ms = med([r[1] for r in start["game"]])
    floor_ms = med([r[1] for r in start["floor"]])
    dummy_ms = med([r[1] for r in start["game_dummy"]])
    game_map = med([r[0] for r in start["game"]])
    floor_map = med([r[0] for r in start["floor"]])
    g = {k: med([r[k] for r in window["game"]]) for k in window["game"][0]}
    f = {k: med([r[k] for r in window["floor"]]) for k in window["floor"][0]}
    start_ratio = med([a[1] / b[1] for a, b in zip(start["game"], start["floor"])])
    cpu_ratio = med([a["cpu"] / b["cpu"] for a, b in zip(window["game"], window["floor"])])
    mem_ratio = med([a["memory"] / b["memory"] for a, b in zip(window["game"], window["floor"])])
    drawn_ms = med(harness["drawn"]) * 1e3
    undrawn_us = med(harness["undrawn"]) * 1e6
    rows = [
        ("start-up: process start to first frame (ms)", "%.0f" % game_ms, "%.0f" % floor_ms,
         "%.2f" % start_ratio, "<= 1.2 x floor", verdict(start_ratio <= 1.2)),
        ("  of which until the window is mapped (ms)", "%.0f" % game_map, "%.0f" % floor_map,
         "", "", ""),
        ("  game with SDL_AUDIODRIVER=dummy (ms)", "%.0f" % dummy_ms, "%.0f" % floor_ms,
         "%.2f" % (dummy_ms / floor_ms), "", ""),
        ("CPU while racing, Z held (s per s)", "%.3f" % g["cpu"], "%.3f" % f["cpu"],
         "%.2f" % cpu_ratio, "<= 1.5 x floor", verdict(cpu_ratio <= 1.5)),
        ("peak memory, VmHWM (MB)", "%.1f" % g["memory"], "%.1f" % f["memory"],
         "%.2f" % mem_ratio, "<= 1.5 x floor", verdict(mem_ratio <= 1.5)),
        ("headless race pass, drawn (ms)", "%.3f" % drawn_ms, "", "", "< 2 ms",
         verdict(drawn_ms < 2.0)),
        ("headless race pass, drawing recorded only (us)", "%.1f" % undrawn_us, "", "", "< 20 us",
         verdict(undrawn_us < 20.0)),
        ("passes per second in the window", "%.2f" % g["rate"], "%.2f" % f["rate"], "",
         "<= 62.5 (one per 16 ms)", verdict(g["rate"] <= 62.5)),
        ("mean interval between presents (ms)", "%.2f" % g["mean"], "%.2f" % f["mean"], "",
         "16.0 to 16.7", verdict(16.0 <= g["mean"] <= 16.7)),
        ("99th percentile interval (ms)", "%.2f" % g["p99"], "%.2f" % f["p99"], "", "< 18",
         verdict(g["p99"] < 18.0)),
        ("shortest interval (ms)", "%.2f" % g["min"], "%.2f" % f["min"], "", "", ""),
        ("share of intervals under 16 ms", "%.1f %%" % (g["under16"] * 100),
         "%.1f %%" % (f["under16"] * 100), "", "", ""),
    ]
    lines = ["| measure | game | floor | ratio | goal | met |", "|---|---:|---:|---:|---|---|"]
    lines += ["| %s |" % " | ".join(row) for row in rows]
    lines.append("")
    lines.append("Medians of %d runs on %d cores, %s, load average %s at the start and %.2f at "
                 "the end; pass times traced with %s; headless: %d race passes from pass %d." %
                 (runs, os.cpu_count(), datetime.date.today().isoformat(), load_at_start,
                  os.getloadavg()[0], window["tracer"], harness["passes"], harness["first"]))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the Release build directory")
    parser.add_argument("--runs", type=int, default=9, help="runs per figure (default 9)")
    args = parser.parse_args()
    bench = Bench(os.path.abspath(args.build), args.runs)
    # Our own child processes end with us on Ctrl-C.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        started = time.monotonic()
        load_at_start = "%.2f" % os.getloadavg()[0]
        start = bench.startup()
        harness = bench.headless()
        window = bench.window()
        print(table(start, window, harness, args.runs, load_at_start))
        log("bench: %.0f s" % (time.monotonic() - started))
    finally:
        bench.close()


if __name__ == "__main__":
    main()
