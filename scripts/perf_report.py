#!/usr/bin/env python3
"""Writes docs/performance.md from what scripts/perf-report.sh collected: Google Benchmark's
JSON (median and standard deviation aggregates) and the whole-process run lines."""
import json
import re
import statistics
import sys
from pathlib import Path

results, runs, seconds = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
machine = dict(l.split(" ", 1) for l in (results / "machine").read_text().splitlines())
rows = []
missing = []
errors = {}  # benchmark run name -> why a repetition failed


def fmt(v, unit):
    if v is None:
        return "—"
    if unit == "ns" and v >= 1e6:
        return f"{v / 1e6:.2f} ms"
    if unit == "ns" and v >= 1e3:
        return f"{v / 1e3:.2f} µs"
    if unit == "ns":
        return f"{v:.0f} ns"
    text = f"{v:.0f}" if abs(v) >= 100 else f"{v:.3g}"
    return f"{text} {unit}" if unit else text


def row(figure, median, spread, n, unit, target=None, floor=None, floor_name="—", note=""):
    """unit 'ns' values are in nanoseconds; others are shown as they are."""
    if median is None:
        result = "not measured"
    elif unit == "ns":
        result = f"{fmt(median, unit)} ± {fmt(spread, unit)} (n={n})"
    else:
        result = f"{fmt(median, '')} ± {fmt(spread, '')} {unit} (n={n})"
    ratio = f"{median / floor:.1f}×" if median is not None and floor else "—"
    met = ""
    if target is not None and median is not None:
        met = " ✔" if median <= target[0] else " ✘"
    rows.append((figure, result, (target[1] + met) if target else "none set",
                 f"{floor_name}: {fmt(floor, unit)}" if floor else floor_name, ratio, note))


def bench(name, run_name):
    """(median, stddev, repetitions) in ns of a benchmark run (manual time when it has one)."""
    path = results / f"{name}.json"
    if not path.exists():
        return None
    found = {}
    for b in json.loads(path.read_text())["benchmarks"]:
        # Benchmarks that fix their own repetition count carry it in their name.
        if re.sub(r"/repeats:\d+", "", b.get("run_name", "")) != run_name:
            continue
        if b.get("error_occurred"):
            errors[run_name] = b.get("error_message", "error")
            continue
        if b.get("run_type") != "aggregate":
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        key = "real_time" if "manual_time" in b["name"] else "cpu_time"
        found[b["aggregate_name"]] = (b[key] * scale, b)
    if "median" not in found:
        return None
    return found["median"][0], found.get("stddev", (0, None))[0], found["median"][1].get("repetitions", 0), found


def micro(figure, name, run_name, target=None, floor=None, floor_name="—", note=""):
    b = bench(name, run_name)
    if b is None:
        row(figure, None, None, 0, "ns", target, note=note)
        missing.append(figure + (f" ({errors[run_name]})" if run_name in errors else ""))
        return None
    row(figure, b[0], b[1], b[2], "ns", target, floor, floor_name, note)
    return b


def runs_of(path, key):
    if not path.exists():
        return []
    return [float(re.search(rf"{key} ([0-9.]+)", l).group(1)) for l in path.read_text().splitlines()
            if re.search(rf"{key} ([0-9.]+)", l)]


def whole(figure, values, unit, target=None, floor=None, floor_name="—", note=""):
    if not values:
        row(figure, None, None, 0, unit, target, note=note)
        missing.append(figure)
        return None
    m = statistics.median(values)
    s = statistics.stdev(values) if len(values) > 1 else 0.0
    row(figure, m, s, len(values), unit, target, floor, floor_name, note)
    return m


# Telemetry, supervision, control (micro benchmarks).
micro("Telemetry 5A datagram decoded", "monitor_bench", "BM_DecodeTelemetry5A")
micro("Telemetry 5A decoded and applied (1 known amplifier)", "monitor_bench",
      "BM_Telemetry5AToKnownAmplifier/1")
micro("Telemetry 5A decoded and applied (100 known amplifiers)", "monitor_bench",
      "BM_Telemetry5AToKnownAmplifier/100")
micro("Telemetry datagram dispatched (worst address lookup)", "link_bench", "BM_DispatchTelemetry5A")
micro("Split reply joined", "link_bench", "BM_ReassembleSplitReply")
micro("Supervision tick over 100 amplifiers, all answered", "monitor_bench", "BM_SuperviseTick100/0")
micro("Supervision tick over 100 amplifiers, none answered (500 requests)", "monitor_bench", "BM_SuperviseTick100/1")
micro("Fader move to datagram (core, fake link)", "control_bench", "BM_FaderMoveToDatagram_Core")
micro("Fader move to datagram (through the socket)", "control_bench", "BM_FaderMoveToDatagram_Loopback")
micro("Zone fader move reaching 100 members (core)", "control_bench", "BM_ZoneFaderMove100")
micro("OSC message to command datagram", "osc_bench", "BM_OscMessageToDatagram", (1e6, "< 1 ms"))
tick = micro("OSC subscriber push tick, 100 amplifiers", "osc_bench", "BM_SubscriberTick100Amps",
             note="ten ticks a second: see the CPU row below")
if tick:
    row("OSC subscriber CPU (10 ticks/s)", tick[0] * 10 / 1e9 * 100, tick[1] * 10 / 1e9 * 100, tick[2],
        "% of a core", (2.0, "< 2 % above monitoring"))
micro("Web page command to command datagram (core, fake link)", "web_bench", "BM_WebCommandToDatagram",
      (5e6, "< 5 ms"), note="through Qt's WebSocket over loopback, client and server in one process")
micro("Web page command to the application's action (fake application)", "web_bench", "BM_WebCommandToAction")
tick = micro("Web push tick: 10 pages, 100 amplifiers all changing", "web_bench", "BM_TenPagesHundredAmpsTick",
             note="the tick's messages written to 10 sockets, flushed and read by plain readers in the same "
                  "process; ten ticks a second: see the CPU row below")
if tick:
    row("Web pushes CPU (10 pages, 100 amplifiers, 10 ticks/s)", tick[0] * 10 / 1e9 * 100,
        tick[1] * 10 / 1e9 * 100, tick[2], "% of a core", (3.0, "< 3 % above monitoring"))
micro("Prometheus scrape of 100 amplifiers (text rendered)", "metrics_bench", "BM_MetricsScrape100Amps",
      (5e6, "< 5 ms"))
micro("Simulator: one telemetry request answered", "ampsim_fleet_bench", "BM_TelemetryRequest")
micro("Simulator: model step of 100 amplifiers", "ampsim_fleet_bench", "BM_AdvanceHundredAmplifiers")
# Floors: without loss the change needs one send to every member and one round trip between the
# namespaces (about 28 µs, docs of the isolated network). With 20 % loss some of 100 members miss
# their datagrams, and the first resend comes from the reconciliation tick (Timer_Atenuadores,
# 500 ms), so no run can beat 500 ms.
micro("100 amplifiers hold a new zone attenuation, 0 % loss", "control_fleet_bench",
      "BM_ZoneAttenuationReaches100Amps/0/iterations:5/manual_time", None, 28e3, "one round trip",
      note="mean of 5 changes per run; includes the simulator's state queries")
micro("100 amplifiers hold a new zone attenuation, 20 % loss", "control_fleet_bench",
      "BM_ZoneAttenuationReaches100Amps/20/iterations:5/manual_time", None, 500e6, "one reconciliation tick",
      note="mean of 5 changes per run; the change stops Timer_Atenuadores and telemetry starts it again, and a "
           "lost channel value is resent only once a report that left the amplifier after the command has come "
           "(telemetry is asked every other 250 ms tick), so a repair takes more than one tick; not analysed "
           "further")

# Scan to the configuration dialog. The floor comes from the benchmark, which adds up the timer
# table's intervals and the sequence's passes, claim holds and ticks for amplifiers that answer
# at once (see bench/scan_fleet_bench.cpp).
for amps, runs_note in ((12, ""), (100, "; a scan lasts over a minute, so it runs at most 3 times")):
    run_name = f"BM_ScanToConfigDialog/{amps}/iterations:1/manual_time"
    scan = bench(f"scan_fleet_bench_{amps}", run_name)
    scan_floor = scan[3]["median"][1].get("floor_ms") * 1e6 if scan else None
    micro(f"Scan to the configuration dialog, {amps} amplifiers", f"scan_fleet_bench_{amps}", run_name,
          None, scan_floor, "the timers alone",
          note="core on real sockets against ampsim, fresh fleet each run; floor: scanning dialog tick, "
               "10 passes of 50 ms settle, TimerMaster0, 3 claim holds of 1 s, then Timer_Master and the five "
               "identification timers at a request tick and an advancing tick per amplifier (Timer_Identificar's "
               "first tick at 1 s)" + runs_note)

# Whole-process figures.
floor_key = r"bare loop CPU:"
floor_cpu = statistics.median(runs_of(results / "floor.txt", floor_key)) \
    if runs_of(results / "floor.txt", floor_key) else None
floor_name = "bare socket loop (C++)"
headless = bench("monitor_fleet_bench", "BM_Monitor100AmpsCpu/20/0/iterations:1/manual_time")
headless_cpu = headless_rss = None
if headless:
    found = headless[3]
    hc = [found["median"][1].get("cpu_percent_of_one_core"),
          found["stddev"][1].get("cpu_percent_of_one_core", 0) if "stddev" in found else 0]
    headless_cpu = hc[0]
    row(f"Monitoring 100 amplifiers headless (core alone, 20 s): CPU", hc[0], hc[1], headless[2],
        "% of a core", None, floor_cpu, floor_name, note="same requests as the bare loop")
    rs = [found["median"][1].get("rss_mib"), found["stddev"][1].get("rss_mib", 0) if "stddev" in found else 0]
    headless_rss = rs[0]
    row("Monitoring 100 amplifiers headless: resident memory", rs[0], rs[1], headless[2], "MiB",
        note="benchmark process, includes Google Benchmark")
else:
    row("Monitoring 100 amplifiers headless (core alone, 20 s)", None, None, 0, "")
    missing.append("headless monitoring")
# A run whose fleet never answered measured an idle program: it is left out and counted below.
corvane_all = (results / "corvane.txt").read_text().splitlines() if (results / "corvane.txt").exists() else []
corvane_dead = [l for l in corvane_all if float((re.search(r"udp_in_per_s ([0-9.]+)", l) or [0, "0"])[1]) < 100]
corvane = results / "corvane.answered.txt"
corvane.write_text("".join(l + "\n" for l in corvane_all if l not in corvane_dead))
whole(f"Corvane with its window monitoring 100 amplifiers ({seconds} s): CPU",
      runs_of(corvane, "cpu_percent"), "% of a core", (10.0, "< 10 %"), floor_cpu, floor_name,
      note=(f"headless: {fmt(headless_cpu, '%')}; " if headless_cpu is not None else "")
      + "the program chooses its own requests: compare the datagram rates below")
whole("Corvane with its window: resident memory", runs_of(corvane, "rss_mib"), "MiB", None,
      headless_rss, "headless")
whole("Corvane with its window: widget paints per second", runs_of(corvane, "paints_per_s"), "/s")
whole("Corvane with its window: datagrams received per second", runs_of(corvane, "udp_in_per_s"), "/s",
      note="the bare loop's: see below")
whole("Event-loop latency p50 (10 ms timer's lateness)", runs_of(corvane, "late_p50_ms"), "ms")
whole("Event-loop latency p99", runs_of(corvane, "late_p99_ms"), "ms", (16.0, "< 16 ms"))
whole("Event-loop latency max", runs_of(corvane, "late_max_ms"), "ms",
      note="the machine stalls sleeping threads for about 100 ms at times: see the Mains hold row's floor")
whole("Start-up to the window shown (100 amplifiers, 200 blocks)", runs_of(corvane, "startup_ms"), "ms",
      (1000.0, "< 1 s"), note="process start to the window shown and access granted")
whole("Start-up to the start-up scene restored (100 amplifiers)", runs_of(corvane, "scene_ms"), "ms",
      note="process start to the restore's last step; the start-up option waits Retardo2 (1 s) and the "
           "restore's own timers (Delay2 2 s among them) before it")
whole("Bare socket loop (C++, plain POSIX sockets): CPU of 100 amplifiers' telemetry",
      runs_of(results / "floor.txt", floor_key), "% of a core",
      note="the floor of the monitoring rows: the headless run's traffic (five full telemetry requests on "
           "each 250 ms tick to every amplifier silent since the tick before), every reply received, "
           "nothing decoded")
whole("Bare socket loop: replies received per second", runs_of(results / "floor.txt", r"/s sent,"), "/s")
def text_of(name):
    return (results / name).read_text() if (results / name).exists() else ""


ui = text_of("ui_blocks.txt")
whole("Window blocks: 200 created (CPU)", [float(x) for x in re.findall(r"create 200 blocks: \d+ ms wall, (\d+) ms cpu", ui)], "ms")
whole("Window blocks: shown and first paint (CPU)", [float(x) for x in re.findall(r"first paint: \d+ ms wall, (\d+) ms cpu", ui)], "ms")
whole("Window blocks: 32,000 look changes drawn (CPU)", [float(x) for x in re.findall(r"look changes drawn: \d+ ms wall, (\d+) ms cpu", ui)], "ms")
hold_text = text_of("ui_hold.txt")
sleep_floor = [float(x) for x in re.findall(r"bare sleep loop: longest stretch (\d+) ms", hold_text)]
hold = whole("Longest stretch without painting during a 12 s Mains hold",
             [float(x) for x in re.findall(r"longest stretch without painting (\d+) ms", hold_text)], "ms",
             (50.0, "< 50 ms"), statistics.median(sleep_floor) if sleep_floor else None, "bare 16 ms sleep loop",
             note="complete view of a zone of 6 amplifiers, offscreen; the floor is the longest stretch a loop of "
                  "the hold's 16 ms sleeps sees over 12 s with nothing painted")
if hold is not None and hold > 50.0 and sleep_floor and statistics.median(sleep_floor) > 50.0:
    rows[-1] = rows[-1][:5] + (rows[-1][5] + ". Missed because of the machine: its scheduler leaves a sleeping "
                               "thread stalled for about 100 ms several times in 12 s (the bare loop sees it "
                               "too), while each paint takes under a millisecond",)
rebuild = [float(x) for x in re.findall(r"rebuild 100 amps in 18 zones: (\d+(?:\.\d+)?) ms wall",
                                        text_of("ui_rebuild.txt"))]
if rebuild or (results / "ui_rebuild.txt").exists():
    whole("Window rebuild with 100 amplifiers in 18 zones", rebuild, "ms", (100.0, "< 100 ms"), note="wall time")

not_measured = []
if corvane_dead:
    not_measured.append((f"{len(corvane_dead)} of {len(corvane_all)} Corvane runs with its window",
                         "the fleet never answered them (no datagram received): they are left out of the "
                         "Corvane rows and repeated; the sockets and the simulator's log of each are in "
                         "unanswered.N beside the raw results"))
if not (results / "ui_rebuild.txt").exists():
    not_measured.append(("Window rebuild with 100 amplifiers in 18 zones (target < 100 ms)",
                         "bench/ui_rebuild_bench is not in this tree"))

# Written right after the last run: the load the measurements shared the machine with.
load_end = machine.get("load_end") or " ".join(Path("/proc/loadavg").read_text().split()[:3])
load1 = max(float(machine["load"].split()[0]), float(load_end.split()[0]))
cores = int(machine["cores"])
out = []
out.append("# Corvane performance\n")
out.append("Generated by `scripts/perf-report.sh`; do not edit by hand.\n")
out.append(f"- Date: {machine['date']}; commit {machine['commit']}")
out.append(f"- Machine: {machine['cpu']}, {cores} cores")
out.append(f"- Load average at start (1, 5, 15 min): {machine['load']}; after the build: "
           f"{machine.get('load_after_build', '?')}; after the runs: {load_end}")
if load1 >= 0.5 * cores:
    out.append(f"- **The machine was loaded by other work** (load up to {load1:.2f} on {cores} cores): "
               "wall-clock figures include waits for a core; CPU figures are less affected.")
else:
    out.append(f"- The machine was not loaded at the start or the end of the runs (load up to {load1:.2f} on "
               f"{cores} cores; the load at the end counts these runs' own processes); other work in "
               "between would not show here.")
out.append(f"- Every figure: median ± standard deviation of n runs (Google Benchmark's aggregates for the "
           f"benchmarks; some fix their own repetition count). Whole-process runs last {seconds} s each, "
           f"not 60 s, so that {runs} runs of each fit; the headless run is 20 s.")
out.append("- Micro benchmarks give processor time per operation; benchmarks with their own timing "
           "(fleet round trips) give wall time.")
out.append("- Fleet: `ampsim " + "--count 100 --zones 4 --power on --models 1,...,8` in the isolated network. "
           "The headless run sets every amplifier on the full telemetry request (its heaviest load); "
           "the program chooses its own requests.\n")
out.append("| Figure | Result | Target | Floor | Ratio to floor | Note |")
out.append("|---|---|---|---|---|---|")
for r in rows:
    out.append("| " + " | ".join(r) + " |")
out.append("\n## Not measured\n")
for f, why in not_measured:
    out.append(f"- {f}: {why}.")
for f in missing:
    out.append(f"- {f}: the run gave no result (see the script's output).")
if not not_measured and not missing:
    out.append("- Nothing: every figure above has its result.")
print("\n".join(out))
