#!/usr/bin/env python3
"""Load generator for the ampsim CPU benchmark: claims every simulated amplifier, then polls
each with five telemetry requests every 250 ms, as the monitoring cycle does, and reports the
CPU time the simulator used. Runs on the workstation side of the isolated network only."""
import argparse
import ipaddress
import os
import select
import socket
import sys
import time


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def addresses(first, count):
    out, a = [], ipaddress.IPv4Address(first)
    while len(out) < count:
        if int(a) & 0xFF not in (0, 255):
            out.append(str(a))
        a += 1
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pid", type=int, required=True, help="process id of ampsim")
    p.add_argument("--amps", type=int, default=100)
    p.add_argument("--first", default="10.77.1.1")
    p.add_argument("--seconds", type=float, default=30.0)
    p.add_argument("--interval", type=float, default=0.25)
    p.add_argument("--burst", type=int, default=5)
    a = p.parse_args()
    if os.environ.get("CORVANE_ISOLATED_NET") != "1":
        sys.exit("ampsim_poll.py: run inside scripts/isolated-net.sh")

    amps = addresses(a.first, a.amps)
    scan = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    scan.bind(("0.0.0.0", 24000))
    reply = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    reply.bind(("0.0.0.0", 25000))
    reply.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 21)
    cmd = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    cmd.bind(("0.0.0.0", 26000))

    # Claim every amplifier; wait for the acknowledgements.
    acked, deadline = set(), time.monotonic() + 20
    while len(acked) < len(amps) and time.monotonic() < deadline:
        for ip in amps:
            if ip not in acked:
                for d in (b"L", b"SDI10.77.0.1", b"SDP25000", b"E"):
                    scan.sendto(d, (ip, 65535))
        end = time.monotonic() + 0.5
        while time.monotonic() < end:
            r, _, _ = select.select([scan], [], [], 0.05)
            if r:
                data, (src, _) = scan.recvfrom(2048)
                if data.startswith(b"A"):
                    acked.add(src)
    if len(acked) < len(amps):
        sys.exit(f"only {len(acked)} of {len(amps)} amplifiers acknowledged the master setup")

    request = bytes([0xAD, 0x5A, 100, 0xDA])
    sent = received = 0
    start_cpu, start = cpu_seconds(a.pid), time.monotonic()
    own_start = time.process_time()
    next_tick = start
    while True:
        now = time.monotonic()
        if now - start >= a.seconds:
            break
        if now >= next_tick:
            for ip in amps:
                for _ in range(a.burst):
                    cmd.sendto(request, (ip, 1001))
                    sent += 1
            next_tick += a.interval
        r, _, _ = select.select([reply], [], [], max(0.0, min(0.01, next_tick - time.monotonic())))
        while r:
            try:
                reply.recvfrom(2048, socket.MSG_DONTWAIT)
                received += 1
            except BlockingIOError:
                break
    elapsed = time.monotonic() - start
    used = cpu_seconds(a.pid) - start_cpu
    own = time.process_time() - own_start
    print(f"amplifiers: {len(amps)}, requests: {a.burst} every {a.interval * 1000:.0f} ms each, "
          f"run: {elapsed:.1f} s")
    print(f"datagrams: {sent / elapsed:.0f}/s sent, {received / elapsed:.0f}/s replies "
          f"({100.0 * received / max(1, sent):.1f} % answered)")
    print(f"ampsim CPU: {100.0 * used / elapsed:.2f} % of one core "
          f"(poller itself: {100.0 * own / elapsed:.1f} %)")


if __name__ == "__main__":
    main()
