#!/usr/bin/python3
"""The web remote end to end, inside the isolated network (scripts/isolated-net.sh).

Starts the simulated fleet (ampsim, steered through its control socket) and the real Corvane
program (offscreen) with its web server on, then:

  browser      a real headless Chromium, driven through chromedriver with Selenium: sign-in as
               User and as Manager (on a phone-sized window), the cards, zone 1 switched on one
               amplifier a second, live meters, a dragged attenuation held by the amplifier and
               shown as confirmed, a wrong password refused and reported, and a page of another
               origin that cannot open the WebSocket;
  admin        the service (--service) as Manager in Chromium: Scan Amps, the 8 amplifiers named
               and zoned in Config Amps, zone 2 switched on; then SIGTERM and a start from the same
               folder restore it (names, zones, zone 2 running), while a real Prometheus scrapes
               the service every second throughout;
  prometheus   a real Prometheus scraping /metrics every second: its query API returns the
               load impedance that ampsim holds at amplifier 3, and `up` is 1;
  screenshots  the page at 1280 x 800 and 360 x 740 into --shots (scripts/web-screenshots.sh);
  views        every view an operator meets (sign-in, its refusal and wait, User, Manager, a lost
               amplifier, the Manager section with a scan, the preset question) at 360 x 740 and
               1280 x 800, scale 1 and 2, whole pages into --shots/views; the Manager section's
               pictures for the manual into --shots;
  perf         100 live cards: the page's time per update (Performance API), and the program's
               CPU with 10 browser tabs subscribed against monitoring alone (--perf-out).

Exit status 0 passed, 1 failed, 77 skipped (a browser, driver or Prometheus is not installed).
"""

import argparse
import importlib.util
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

WORKSTATION = "10.77.0.1"
WEB_PORT = 8080
OTHER_ORIGIN_PORT = 8099
PROMETHEUS_PORT = 9090
USER_PASSWORD = "walk1"
MANAGER_PASSWORD = "tune2"
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PROMETHEUS = "/usr/bin/prometheus"
SKIP = 77


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def wait_for(predicate, timeout, what, interval=0.1):
    """Polls `predicate` until it returns a true value; fails naming `what` after `timeout` s."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = predicate()
        except Exception as e:  # a page between two states, a socket not yet listening
            last = e
            if isinstance(e, Failed):
                raise
        else:
            if last:
                return last
        time.sleep(interval)
    raise Failed(f"{what}: not within {timeout} s (last: {last!r})")


def log(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", flush=True)


# ---------------------------------------------------------------------------------------------
# The fleet and the program


class Rig:
    """ampsim in the fleet namespace and Corvane at the workstation, in a temporary folder."""

    def __init__(self, args, amps, zone_size, web=None, ampsim_options=(), service=False):
        self.args = args
        self.ampsim_options = list(ampsim_options)
        self.service = service
        self.amps = amps
        self.zone_size = zone_size
        self.web = {"Activado": "1", "Puerto": str(WEB_PORT), "Direccion": WORKSTATION, "Metricas": "1"}
        self.web.update(web or {})
        self.dir = tempfile.mkdtemp(prefix="corvane-web-e2e-")
        self.ampsim = None
        self.corvane = None
        self.control = None
        self.control_buffer = b""
        self.base = f"http://{WORKSTATION}:{WEB_PORT}"

    def start(self):
        folder = os.path.join(self.dir, "program")
        os.mkdir(folder)
        subprocess.run([self.args.folder_tool, folder, str(self.amps), str(self.zone_size), USER_PASSWORD,
                        MANAGER_PASSWORD], check=True)
        with open(os.path.join(folder, "corvane.ini"), "ab") as f:
            f.write(b"[Web]\r\n" + b"".join(f"{k}={v}\r\n".encode() for k, v in self.web.items()))
        # The program keeps its files beside itself: a copy of it in the prepared folder.
        shutil.copy(self.args.corvane, os.path.join(folder, "Corvane"))
        # The window's program loads its window module from beside itself.
        module = os.path.join(os.path.dirname(self.args.corvane), "libcorvane_window.so")
        if os.path.exists(module):
            shutil.copy(module, folder)

        sock_path = os.path.join(self.dir, "ampsim.sock")
        self.ampsim = subprocess.Popen(
            ["nsenter", "-t", os.environ["CORVANE_FLEET_PID"], "-n", "--", self.args.ampsim, "--netdev",
             os.environ.get("CORVANE_FLEET_DEV", "v1"), "--control", sock_path, "--no-stdin", "--count",
             str(self.amps), *self.ampsim_options], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        ready = self.ampsim.stdout.readline().decode()
        check("ampsim ready" in ready, f"ampsim did not start: {ready}")
        self.control = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.control.connect(sock_path)
        self.launch()

    def launch(self):
        """Starts Corvane from its folder (again, after `stop_program`: the same files)."""
        folder = os.path.join(self.dir, "program")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        program = os.path.join(folder, "Corvane")
        command = [program, "--service"] if self.service else [program]
        with open(os.path.join(self.dir, "corvane.log"), "ab") as output:
            self.corvane = subprocess.Popen(command, cwd=folder, env=env, stdout=output, stderr=subprocess.STDOUT)
        # The last scene brings the fleet back: every amplifier claimed by this workstation.
        wait_for(lambda: all(self.amp(n).get("master") for n in range(1, self.amps + 1)), 40,
                 "the fleet claimed by the program")
        wait_for(lambda: self.http("/api/session")[0] in (200, 401), 30, "the web server answering")
        log(f"Corvane runs with {self.amps} amplifiers in {self.dir}")

    def stop_program(self):
        """SIGTERM, as systemd stops the service; returns the exit status."""
        if self.corvane and self.corvane.poll() is None:
            self.corvane.send_signal(signal.SIGTERM)
            try:
                self.corvane.wait(15)
            except subprocess.TimeoutExpired:
                self.corvane.kill()
                self.corvane.wait()
        return self.corvane.returncode if self.corvane else None

    def print_logs(self, *names):
        for name in ("corvane.log", *names):
            path = os.path.join(self.dir, name)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    print(f"--- {name}\n" + f.read().decode(errors="replace")[-3000:])

    def stop(self):
        self.stop_program()
        if self.ampsim and self.ampsim.poll() is None:
            try:
                self.command("quit")
            except OSError:
                pass
            try:
                self.ampsim.wait(5)
            except subprocess.TimeoutExpired:
                self.ampsim.kill()
                self.ampsim.wait()

    def cleanup(self, keep):
        if keep:
            log(f"files kept in {self.dir}")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)

    def pid(self):
        return self.corvane.pid

    # ampsim's control socket: a line in, lines out up to "ok ..." or "error: ...".
    def command(self, line, timeout=5):
        self.control.sendall(line.encode() + b"\n")
        self.control.settimeout(timeout)
        lines = []
        while True:
            while b"\n" in self.control_buffer:
                raw, self.control_buffer = self.control_buffer.split(b"\n", 1)
                text = raw.decode()
                lines.append(text)
                if text == "ok" or text.startswith("ok ") or text.startswith("error"):
                    return "\n".join(lines)
            chunk = self.control.recv(65536)
            check(chunk, "ampsim closed its control socket")
            self.control_buffer += chunk

    def amp(self, n):
        reply = self.command(f"state {n}")
        check(reply.startswith("ok "), f"ampsim state {n}: {reply}")
        return json.loads(reply[3:])["amplifiers"][0]

    def http(self, path, data=None, headers=None):
        request = urllib.request.Request(self.base + path, data=data, headers=headers or {})
        try:
            with urllib.request.urlopen(request, timeout=5) as r:
                return r.status, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.read()
        except (urllib.error.URLError, OSError) as e:
            return 0, str(e).encode()

    def report(self):
        """Every line the program wrote into its event report files so far."""
        text = ""
        reports = os.path.join(self.dir, "program", "Reports")
        for name in sorted(os.listdir(reports)):
            with open(os.path.join(reports, name), "rb") as f:
                text += f.read().decode("latin-1")
        return text


# ---------------------------------------------------------------------------------------------
# The browser


def make_browser(width, height, mobile=False, scale=1):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
              "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--disable-default-apps", "--disable-extensions", "--hide-scrollbars",
              "--password-store=basic", f"--window-size={width},{height}"]:
        options.add_argument(a)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    # The viewport itself at the size asked (the window's frame would take some of it).
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
    if mobile:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    driver.set_script_timeout(30)
    return driver


# Installed before the page's own script: keeps the page's WebSockets at hand, so that the test
# can drop one, and sends new ones to a path that refuses them while `__blockWs` is set (a
# network that does not come back at once).
SOCKET_WRAPPER = """
(() => {
  const Native = window.WebSocket;
  window.__sockets = [];
  window.__socketTimes = [];
  window.__blockWs = false;
  function Wrapped(url, protocols) {
    const ws = new Native(window.__blockWs ? url.replace(/\\/ws$/, '/no-such-socket') : url, protocols);
    window.__sockets.push(ws);
    window.__socketTimes.push(performance.now());
    return ws;
  }
  Wrapped.prototype = Native.prototype;
  for (const k of ['CONNECTING', 'OPEN', 'CLOSING', 'CLOSED']) Wrapped[k] = Native[k];
  window.WebSocket = Wrapped;
})();
"""


def wrap_sockets(driver):
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": SOCKET_WRAPPER})


def unnamed_controls(driver):
    """Buttons, sliders and text fields the accessibility tree gives no name."""
    tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})
    out = []
    for node in tree["nodes"]:
        role = node.get("role", {}).get("value")
        if node.get("ignored") or role not in ("button", "slider", "textbox", "meter", "img"):
            continue
        if not str(node.get("name", {}).get("value", "")).strip():
            out.append(role)
    return out


def by_css(driver, selector):
    from selenium.webdriver.common.by import By

    return driver.find_element(By.CSS_SELECTOR, selector)


def all_css(driver, selector):
    from selenium.webdriver.common.by import By

    return driver.find_elements(By.CSS_SELECTOR, selector)


def sign_in(driver, base, password):
    driver.get(base + "/")
    wait_for(lambda: by_css(driver, "#signin").is_displayed(), 10, "the sign-in form")
    field = by_css(driver, "#password")
    field.clear()
    field.send_keys(password)
    by_css(driver, "#signin-button").click()


def signed_in(driver, mode, cards):
    # The password check is slow on purpose (and slower still in a sanitizer build).
    wait_for(lambda: by_css(driver, "#fleet").is_displayed(), 30, f"the fleet after signing in ({mode})")
    wait_for(lambda: len(all_css(driver, ".card")) == cards, 10, f"{cards} amplifier cards")
    wait_for(lambda: mode in by_css(driver, "#mode").text, 5, f"{mode} shown")


def card_text(driver, position, selector):
    return by_css(driver, f"#amp-{position} {selector}").text


def meter_values(driver, positions):
    return driver.execute_script(
        "return arguments[0].map(p => [...document.querySelectorAll('#amp-' + p + ' .meter')]"
        ".map(m => Number(m.getAttribute('aria-valuenow'))));", positions)


def drag_slider(driver, slider, fraction):
    """Drags a range input's thumb from its left end to `fraction` of its width, in steps."""
    from selenium.webdriver.common.action_chains import ActionChains

    driver.execute_script("arguments[0].scrollIntoView({block: 'center'});", slider)
    width = slider.size["width"]
    start = -width / 2 + 8
    chain = ActionChains(driver, duration=20)
    chain.move_to_element_with_offset(slider, int(start), 0).click_and_hold()
    steps = 12
    for i in range(1, steps + 1):
        chain.move_by_offset(int((width - 16) * fraction / steps), 0).pause(0.05)
    chain.release().perform()


class OtherOrigin:
    """A page of another origin (another port of the same address) that tries the WebSocket."""

    # The upgrade itself may complete: what counts is that nothing comes through and the server
    # closes it at once (1008, policy violated) or refuses it outright.
    PAGE = b"""<!doctype html><html><head><title>waiting</title></head><body><script>
const ws = new WebSocket("ws://%s:%d/ws");
let messages = 0;
ws.onmessage = () => { messages += 1; };
ws.onclose = (e) => { document.title = "closed " + e.code + " after " + messages + " messages"; };
setTimeout(() => { if (document.title === "waiting") document.title = "still open after " + messages; }, 5000);
</script></body></html>"""

    def __init__(self):
        page = self.PAGE % (WORKSTATION.encode(), WEB_PORT)

        class Handler(SimpleHTTPRequestHandler):
            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer((WORKSTATION, OTHER_ORIGIN_PORT), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://{WORKSTATION}:{OTHER_ORIGIN_PORT}/"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def browser_case(args):
    rig = Rig(args, amps=8, zone_size=5)
    user = manager = None
    other = None
    ok = False
    try:
        rig.start()
        user = make_browser(1280, 800)
        manager = make_browser(360, 740, mobile=True)

        # --- User: the whole fleet, switching only.
        wrap_sockets(user)
        sign_in(user, rig.base, USER_PASSWORD)
        signed_in(user, "User", 8)
        names = [e.text for e in all_css(user, ".card .name")]
        check(len(set(names)) == 8, f"eight named cards: {names}")
        zone1 = by_css(user, "#zone-1")
        check(not by_css(zone1, "[data-act='zone.off']").get_attribute("disabled"), "User may switch a zone off")
        check(by_css(zone1, "[data-act='zone.on']").get_attribute("disabled"), "zone On is Manager's")
        check(by_css(user, "#amp-1 .att-slider").get_attribute("disabled"), "User may not move faders")
        unnamed = unnamed_controls(user)
        check(not unnamed, f"controls without an accessible name: {unnamed}")
        log("User: 8 cards, zone On and the faders offered to Manager only, every control named")

        # The User switches amplifier 8 on from its card.
        power8 = by_css(user, "#amp-8 .power-button")
        check(not power8.get_attribute("disabled"), "User may switch an amplifier")
        power8.click()
        wait_for(lambda: rig.amp(8)["power"], 10, "ampsim: amplifier 8 switched on")
        wait_for(lambda: "lit" in by_css(user, "#amp-8 .light.power").get_attribute("class"), 10,
                 "the power light of card 8")
        log("User: amplifier 8 switched on from its card")

        # --- A wrong password: refused, reported with the client's address, and slowed down.
        before = len(all_css(user, "#report-lines li"))
        sign_in(manager, rig.base, "wrong9")
        wait_for(lambda: "Incorrect password" in by_css(manager, "#signin-message").text, 30,
                 "the refusal text")
        check(not by_css(manager, "#fleet").is_displayed(), "a wrong password shows no fleet")
        # At once another try: the client waits before it may try again.
        field = by_css(manager, "#password")
        field.send_keys("wrong9")
        by_css(manager, "#signin-button").click()
        retry = wait_for(lambda: re.search(r"Try again in \d+ s", by_css(manager, "#signin-wait").text), 10,
                         "the wait before another try")
        reported = wait_for(lambda: [li.text for li in all_css(user, "#report-lines li")[before:]
                                     if WORKSTATION in li.text], 10,
                            "the failed sign-in, with the address, in the User's report panel")
        check("wrong9" not in rig.report(), "the password in the event report")
        log(f"wrong password refused, reported ({reported[0]!r}), then '{retry.group(0)}'")
        wait_for(lambda: not by_css(manager, "#signin-button").get_attribute("disabled"), 70,
                 "the sign-in button back after the wait")

        # --- Manager on a phone: zone 1 on, one amplifier a second.
        field = by_css(manager, "#password")
        field.clear()
        field.send_keys(MANAGER_PASSWORD)
        by_css(manager, "#signin-button").click()
        signed_in(manager, "Manager", 8)
        check(manager.execute_script("return document.documentElement.scrollWidth") <= 360,
              "the page fits 360 px without sideways scrolling")
        small = manager.execute_script(
            "return [...document.querySelectorAll('button, input[type=range]')]"
            ".filter(b => b.offsetParent && (b.getBoundingClientRect().height < 44 ||"
            " b.getBoundingClientRect().width < 44)).map(b => b.textContent || b.className);")
        check(not small, f"touch targets under 44 px: {small}")

        zone_on = by_css(manager, "#zone-1 [data-act='zone.on']")
        manager.execute_script("arguments[0].scrollIntoView({block: 'center'});", zone_on)
        zone_on.click()
        switched = {}
        deadline = time.monotonic() + 15
        while len(switched) < 5 and time.monotonic() < deadline:
            for n in range(1, 6):
                if n not in switched and rig.amp(n)["power"]:
                    switched[n] = time.monotonic()
            time.sleep(0.05)
        check(len(switched) == 5, f"zone 1 switched on: {sorted(switched)}")
        times = sorted(switched.values())
        gaps = [round(b - a, 2) for a, b in zip(times, times[1:])]
        check(all(0.6 <= g <= 1.6 for g in gaps), f"one amplifier a second: gaps {gaps}")
        log(f"zone 1 on: one amplifier a second (gaps {gaps} s)")
        wait_for(lambda: all("lit" in by_css(user, f"#amp-{n} .light.power").get_attribute("class")
                             for n in range(1, 6)), 10, "the power lights of zone 1 at the User")

        # --- Meters move.
        samples = []
        for _ in range(10):
            samples.append(meter_values(user, [1, 2, 3, 4, 5]))
            time.sleep(0.3)
        distinct = {json.dumps(s) for s in samples}
        readings = {v for s in samples for card in s for v in card}
        check(len(distinct) >= 3 and len(readings) >= 3, f"the meters move: {samples[:3]}")
        log(f"meters: {len(distinct)} different readings in 3 s")

        # --- Manager drags channel A of amplifier 2; the amplifier holds it, the card confirms.
        slider = by_css(manager, "#amp-2 .channel[data-ch='a'] .att-slider")
        manager.execute_script(
            "window.sentAt = []; const s = WebSocket.prototype.send;"
            "WebSocket.prototype.send = function (d) { window.sentAt.push([performance.now(), d]); return s.call(this, d); };")
        drag_slider(manager, slider, 0.3)
        held = wait_for(lambda: (rig.amp(2)["attA"] & 0x7F) or None, 10, "ampsim: amplifier 2 channel A attenuated")
        sent = manager.execute_script("return window.sentAt.filter(x => x[1].includes('channel.att'));")
        check(sent, "the slider sent attenuations")
        stamps = [t for t, _ in sent]
        fastest = min((b - a for a, b in zip(stamps, stamps[1:])), default=1000)
        check(fastest >= 95, f"at most ten values a second while dragging: {fastest:.0f} ms apart")

        def confirmed():
            shown = card_text(manager, 2, ".channel[data-ch='a'] .att-value")
            elsewhere = card_text(user, 2, ".channel[data-ch='a'] .att-value")
            thumb = float(slider.get_attribute("value"))
            value = float(shown.split()[0])
            return value > 0 and shown == elsewhere and abs(thumb - value) < 0.01 and shown

        shown = wait_for(confirmed, 10, "the confirmed attenuation on both cards")
        log(f"drag: {len(sent)} values sent (>= {fastest:.0f} ms apart); ampsim holds code {held}, "
            f"the cards show {shown}")
        wait_for(lambda: all_css(manager, "#report-lines li"), 10, "the event report's lines at the Manager")

        # --- The User's connection drops and stays down a while: the page says so, retries less
        # and less often, and once back shows what changed meanwhile (the whole state again).
        first = user.execute_script("return window.__sockets.length;") - 1
        user.execute_script("window.__blockWs = true; window.__sockets.forEach(ws => ws.close());")
        wait_for(lambda: "retrying" in by_css(user, "#link").text, 5, "the lost connection shown")
        mute_b3 = by_css(manager, "#amp-3 .channel[data-ch='b'] .mute")
        manager.execute_script("arguments[0].scrollIntoView({block: 'center'});", mute_b3)
        mute_b3.click()
        wait_for(lambda: rig.amp(3)["muteB"], 10, "ampsim: amplifier 3 channel B muted")
        wait_for(lambda: mute_b3.get_attribute("aria-pressed") == "true", 10, "the Manager's mute button pressed")
        stale = by_css(user, "#amp-3 .channel[data-ch='b'] .mute").get_attribute("aria-pressed")
        check(stale == "false", "the User's page changed without its connection")
        # Four attempts after the drop, each longer after the one before.
        times = wait_for(lambda: (lambda t: len(t) >= first + 5 and t)(
            user.execute_script("return window.__socketTimes;")), 15, "four attempts to reconnect")
        waits = [round((b - a) / 1000, 2) for a, b in zip(times[first + 1:], times[first + 2:])]
        check(waits[-1] >= 1.5 * waits[0] and waits[-1] <= 10.5, f"backing off: {waits} s between attempts")
        user.execute_script("window.__blockWs = false;")
        wait_for(lambda: by_css(user, "#link").text == "Connected", 15, "the connection back")
        wait_for(lambda: by_css(user, "#amp-3 .channel[data-ch='b'] .mute").get_attribute("aria-pressed") == "true",
                 5, "the mute made meanwhile shown after the reconnection")
        log(f"reconnection: attempts {waits} s apart while down, then the whole state again")

        # --- A quick preset asks first; Cancel sends nothing.
        s1 = by_css(manager, "[data-preset='1']")
        manager.execute_script("arguments[0].scrollIntoView({block: 'center'});", s1)
        s1.click()
        wait_for(lambda: by_css(manager, "#confirm").is_displayed(), 5, "the preset's confirmation")
        check("S1" in by_css(manager, "#confirm-text").text, "the confirmation names the preset")
        by_css(manager, "#confirm-no").click()
        wait_for(lambda: not by_css(manager, "#confirm").is_displayed(), 5, "the confirmation closed")
        sent = manager.execute_script("return window.sentAt.filter(x => x[1].includes('preset.load'));")
        check(not sent, f"a cancelled preset was sent: {sent}")

        # --- Another origin cannot open the WebSocket, though the browser holds a session.
        other = OtherOrigin()
        manager.get(other.url)
        wait_for(lambda: manager.title != "waiting", 10, "the other origin's WebSocket attempt")
        check(re.fullmatch(r"closed \d+ after 0 messages", manager.title),
              f"another origin's WebSocket: {manager.title}")
        log(f"another origin: WebSocket {manager.title}")
        ok = True
    finally:
        if not ok:
            for name, d in (("user", user), ("manager", manager)):
                if d:
                    try:
                        d.save_screenshot(os.path.join(rig.dir, f"failed-{name}.png"))
                        for entry in d.get_log("browser")[-20:]:
                            print(f"  {name} console: {entry['message']}")
                    except Exception:
                        pass
        for d in (user, manager):
            if d:
                d.quit()
        if other:
            other.close()
        rig.stop()
        if not ok:
            with open(os.path.join(rig.dir, "corvane.log"), "rb") as f:
                print(f.read().decode(errors="replace")[-3000:])
        rig.cleanup(keep=not ok)


def admin_case(args):
    """The service without a desk, as Manager: scan, name and zone the 8 amplifiers in the page's
    Config Amps, switch a zone on; then stopped as systemd stops it and started again, it restores
    what was set. A real Prometheus scrapes it throughout."""
    rig = Rig(args, amps=8, zone_size=8, service=True)
    manager = None
    prometheus = None
    ok = False
    try:
        prometheus = Prometheus(rig)
        rig.start()
        watched_from = time.time()
        prometheus.wait_up()
        manager = make_browser(1280, 800)
        sign_in(manager, rig.base, MANAGER_PASSWORD)
        signed_in(manager, "Manager", 8)
        wait_for(lambda: by_css(manager, "#admin").is_displayed(), 10, "the Manager section")

        # Scan Amps: the scene on screen is given up, so the page asks first.
        scan = by_css(manager, "#admin-scan")
        manager.execute_script("arguments[0].scrollIntoView({block: 'center'});", scan)
        scan.click()
        wait_for(lambda: by_css(manager, "#confirm").is_displayed(), 5, "the Confirm question")
        check("scene data will be lost" in by_css(manager, "#confirm-text").text, "the Confirm text")
        by_css(manager, "#confirm-yes").click()
        seen = set()

        def configured():
            text = by_css(manager, "#admin-scan-text").text
            seen.add(text)
            return "configure them below" in text and len(all_css(manager, "#admin-config-table tbody tr")) == 8

        wait_for(configured, 60, "the scan's end with 8 rows in Config Amps")
        check(any("Scanning" in t for t in seen), f"the scan's progress shown: {sorted(seen)}")
        log(f"scan: progress shown ({len(seen)} texts), Config Amps waits with 8 rows")

        # Names and zones: amplifiers 1-4 in zone 1 "Front", 5-8 in zone 2 "Stage".
        for n, row in enumerate(all_css(manager, "#admin-config-table tbody tr"), start=1):
            name = by_css(row, ".name")
            name.clear()
            name.send_keys(f"ST{n}")
            from selenium.webdriver.support.ui import Select

            Select(by_css(row, ".zone")).select_by_value("1" if n <= 4 else "2")
        manager.execute_script("document.getElementById('admin-zone-names').open = true;")
        for zone, name in ((1, "Front"), (2, "Stage")):
            field = by_css(manager, f"#admin-zone-list input[data-zone='{zone}']")
            field.clear()
            field.send_keys(name)
        by_css(manager, "#admin-config-ok").click()

        def named():
            names = sorted(e.text for e in all_css(manager, ".card .name"))
            return names == [f"ST{n}" for n in range(1, 9)] and names

        wait_for(named, 30, "eight cards named ST1..ST8")
        wait_for(lambda: len(all_css(manager, "#zone-2 .card")) == 4, 10, "four cards in zone 2")
        check("Stage" in by_css(manager, "#zone-2 .zone-name").text, "zone 2 named Stage")
        log("configured: ST1..ST8, zone 1 Front (1-4), zone 2 Stage (5-8)")

        # Zone 2 on: its four amplifiers, one a second; zone 1 stays off.
        zone_on = by_css(manager, "#zone-2 [data-act='zone.on']")
        manager.execute_script("arguments[0].scrollIntoView({block: 'center'});", zone_on)
        zone_on.click()
        wait_for(lambda: all(rig.amp(n)["power"] for n in range(5, 9)), 15, "ampsim: zone 2 switched on")
        check(not any(rig.amp(n)["power"] for n in range(1, 5)), "zone 1 stayed off")
        check("admin.scan" in rig.report() and "admin.config.apply" in rig.report(),
              "the administration in the event report")
        log("zone 2 on at ampsim; the report names the web administration")
        wait_for(lambda: prometheus.values("corvane_amps_known") == [8.0], 10, "Prometheus: 8 amplifiers known")
        prometheus.wait_up()
        configured_at = time.time()
        log("Prometheus: up 1, corvane_amps_known 8")

        # systemd's stop, then its start: the service saves at SIGTERM and restores the last scene.
        stopped_at = time.time()
        status = rig.stop_program()
        check(status == 0, f"the service ended with {status} at SIGTERM")
        check(not any(rig.amp(n).get("master") for n in range(1, 9)), "the fleet released at the stop")
        rig.launch()
        restarted = time.time() - stopped_at
        log(f"restarted from the same folder in {restarted:.1f} s")
        check_restored(rig, manager)
        check_scraped_again(prometheus, watched_from, configured_at, stopped_at, restarted)
        ok = True
    finally:
        if manager:
            manager.quit()
        if prometheus:
            prometheus.stop()
        rig.stop()
        if not ok:
            rig.print_logs("prometheus.log")
        rig.cleanup(keep=not ok)


def check_restored(rig, manager):
    """After the restart: names and zones on the page, zone 2 still running, nothing switched."""
    sign_in(manager, rig.base, MANAGER_PASSWORD)
    signed_in(manager, "Manager", 8)
    names = sorted(e.text for e in all_css(manager, ".card .name"))
    check(names == [f"ST{n}" for n in range(1, 9)], f"the cards named ST1..ST8 again: {names}")
    zone2 = sorted(e.get_attribute("id") for e in all_css(manager, "#zone-2 .card"))
    check(zone2 == [f"amp-{n}" for n in range(5, 9)], f"amplifiers 5-8 in zone 2 again: {zone2}")
    check("Stage" in by_css(manager, "#zone-2 .zone-name").text, "zone 2 named Stage again")
    check("Front" in by_css(manager, "#zone-1 .zone-name").text, "zone 1 named Front again")
    wait_for(lambda: all("lit" in by_css(manager, f"#amp-{n} .light.power").get_attribute("class")
                         for n in range(5, 9)), 10, "the power lights of zone 2")
    check(not any("lit" in by_css(manager, f"#amp-{n} .light.power").get_attribute("class")
                  for n in range(1, 5)), "zone 1 shown off")
    check(all(rig.amp(n)["power"] for n in range(5, 9)), "ampsim: zone 2 still on after the restart")
    check(not any(rig.amp(n)["power"] for n in range(1, 5)), "ampsim: zone 1 still off after the restart")
    log("restored: ST1..ST8, zone 2 Stage (5-8) on, zone 1 Front off, on the page and at ampsim")


def check_scraped_again(prometheus, watched_from, configured_at, stopped_at, restarted):
    """Prometheus sees the restarted service with its names, and lost it no longer than the restart."""
    # A scrape of the new process: its sample is younger than the stop.
    wait_for(lambda: [v for v in prometheus.values('timestamp(up{job="corvane"} == 1)') if v > stopped_at + 0.5],
             15, "Prometheus: up 1 again after the restart")
    st5 = wait_for(lambda: [s for s in prometheus.query('corvane_amp_connected{name="ST5"}')
                            if float(s["value"][1]) == 1.0], 15, 'corvane_amp_connected{name="ST5"} == 1')
    check(st5[0]["metric"].get("position") == "5", f"ST5 is amplifier 5: {st5[0]['metric']}")
    fresh = prometheus.values('timestamp(corvane_amp_connected{name="ST5"})')
    check(fresh and fresh[0] > stopped_at, f"ST5 scraped from the restarted service: {fresh} vs {stopped_at}")
    check(prometheus.values("corvane_amps_known") == [8.0], "corvane_amps_known 8 after the restart")

    # The series over the whole run: scraped every second, down no longer than the restart took.
    span = int(time.time() - watched_from) + 2
    up = prometheus.query(f'up{{job="corvane"}}[{span}s]')
    check(len(up) == 1, f"one up series: {up}")
    samples = [(float(t), float(v)) for t, v in up[0]["values"] if float(t) >= watched_from]
    times = [t for t, _ in samples]
    longest_scrape_gap = max(b - a for a, b in zip(times, times[1:]))
    down = [t for t, v in samples if v == 0.0]
    back_at = stopped_at + restarted

    def longest_down(within):
        """The longest run of failed scrapes, from the last success before it to the first after it."""
        longest, last_up = 0.0, None
        for t, v in samples:
            if v == 1.0:
                if last_up is not None and within(last_up):
                    longest = max(longest, t - last_up - 1.0)
                last_up = t
        return longest

    down_for = longest_down(lambda t: stopped_at - 1.0 <= t <= back_at)
    # The scene's claim rounds hold the program's thread (a second each, three of them at the end
    # of the scan): a scrape within them times out.
    stalled_for = longest_down(lambda t: t < stopped_at - 1.0 or t > back_at)
    known = prometheus.query(f"corvane_amps_known[{span}s]")
    check(len(known) == 1, f"one corvane_amps_known series: {known}")
    known_times = [float(t) for t, _ in known[0]["values"] if float(t) >= watched_from]
    longest_gap = max(b - a for a, b in zip(known_times, known_times[1:]))
    log(f"Prometheus over {span} s: {len(samples)} scrapes, longest interval {longest_scrape_gap:.1f} s, "
        f"down {down_for:.1f} s at the restart, stalled {stalled_for:.1f} s at most otherwise ({len(down)} failed "
        f"scrapes, at {[round(t - watched_from, 1) for t in down]} s); corvane_amps_known's longest gap {longest_gap:.1f} s; "
        f"the restart took {restarted:.1f} s")
    check(longest_scrape_gap <= 3.0, f"scraped every second throughout: an interval of {longest_scrape_gap:.1f} s")
    check(down_for <= restarted + 2.0, f"down {down_for:.1f} s, longer than the restart ({restarted:.1f} s)")
    check(stalled_for <= 3.0, f"no scrape for {stalled_for:.1f} s while the service ran")
    check(longest_gap <= restarted + 3.0,
          f"corvane_amps_known missing for {longest_gap:.1f} s, longer than the restart ({restarted:.1f} s)")
    # (The restarted service answers before its start-up option has loaded the scene.)
    since = [float(v) for t, v in known[0]["values"]
             if configured_at <= float(t) <= stopped_at or float(t) > back_at]
    check(since and all(v == 8.0 for v in since), f"corvane_amps_known 8 from the configuration on: {since}")


# ---------------------------------------------------------------------------------------------
# Prometheus

class Prometheus:
    """A real Prometheus in the rig's folder, scraping the program's /metrics every second."""

    def __init__(self, rig):
        self.rig = rig
        data = os.path.join(rig.dir, "prometheus")
        os.mkdir(data)
        config = os.path.join(rig.dir, "prometheus.yml")
        with open(config, "w") as f:
            f.write(f"""global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: corvane
    scrape_interval: 1s
    scrape_timeout: 1s
    static_configs:
      - targets: ['{WORKSTATION}:{WEB_PORT}']
""")
        with open(os.path.join(rig.dir, "prometheus.log"), "wb") as output:
            self.process = subprocess.Popen(
                [PROMETHEUS, f"--config.file={config}", f"--storage.tsdb.path={data}",
                 f"--web.listen-address=127.0.0.1:{PROMETHEUS_PORT}", "--log.level=warn"],
                stdout=output, stderr=subprocess.STDOUT)

    def query(self, q):
        """The result of an instant query: a list of {metric, value} (or {metric, values})."""
        url = f"http://127.0.0.1:{PROMETHEUS_PORT}/api/v1/query?" + urllib.parse.urlencode({"query": q})
        with urllib.request.urlopen(url, timeout=5) as r:
            body = json.load(r)
        check(body.get("status") == "success", f"query {q}: {body}")
        return body["data"]["result"]

    def values(self, q):
        return [float(s["value"][1]) for s in self.query(q)]

    def wait_up(self, timeout=30):
        """Waits for a scrape that reached the program: `up` is 1."""
        return wait_for(lambda: self.values('up{job="corvane"}') == [1.0], timeout, "Prometheus: up is 1")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


LOAD_METRIC = "corvane_channel_load_ohms"
SET_LOAD = 5.5


def prometheus_case(args):
    rig = Rig(args, amps=8, zone_size=5)
    prometheus = None
    ok = False
    try:
        rig.start()
        # Amplifier 3 runs (switched on at its panel) into a 5.5-ohm load.
        check(rig.command("panel-power 3 on").startswith("ok"), "ampsim panel-power")
        check(rig.command(f"load 3 a {SET_LOAD}").startswith("ok"), "ampsim load")
        prometheus = Prometheus(rig)
        prometheus.wait_up()
        selector = f'{LOAD_METRIC}{{position="3",channel="a"}}'

        def load():
            result = prometheus.query(selector)
            return result and abs(float(result[0]["value"][1]) - SET_LOAD) <= 0.5 and result[0]

        try:
            sample = wait_for(load, 30, f"{selector} near {SET_LOAD} ohms")
        except Failed:
            status, body = rig.http("/metrics")
            lines = [line for line in body.decode(errors="replace").splitlines() if 'position="3"' in line]
            print(f"--- /metrics ({status}), amplifier 3\n" + "\n".join(lines))
            print(f"--- ampsim, amplifier 3\n{json.dumps(rig.amp(3))}")
            raise
        log(f"Prometheus: up 1, {selector} = {sample['value'][1]} ({sample['metric']})")
        ok = True
    finally:
        if prometheus:
            prometheus.stop()
        rig.stop()
        if not ok:
            rig.print_logs("prometheus.log")
        rig.cleanup(keep=not ok)


# ---------------------------------------------------------------------------------------------
# Screenshots and measurements (not run by ctest)


def screenshots_case(args):
    check(args.shots, "--shots FOLDER")
    os.makedirs(args.shots, exist_ok=True)
    rig = Rig(args, amps=12, zone_size=4)
    wide = phone = None
    try:
        rig.start()
        wide = make_browser(1280, 800)
        sign_in(wide, rig.base, MANAGER_PASSWORD)
        signed_in(wide, "Manager", 12)
        # Something to see: zones 1 and 2 running with live meters, alarms held, and amplifier 5
        # fallen silent (lost after ten seconds); zone 3 in stand-by.
        rig.command("silent 5 on")
        # One zone after the other, each once its meters show the programme: a zone's "On" brings
        # its page to the front at the desk, which measures the zone in front only, so zone 1's
        # amplifiers still switching on then would keep their meters at the floor.
        for zone, members in ((1, [1, 2, 3, 4]), (2, [6, 7, 8])):
            wide.execute_script(f"document.querySelector('#zone-{zone} [data-act=\"zone.on\"]').click();")
            wait_for(lambda: all(v > -80 for card in meter_values(wide, members) for v in card), 20,
                     f"zone {zone} running with its meters")
        rig.command("force 2 a clip on")
        rig.command("force 4 b temp on")
        wait_for(lambda: "lost" in card_text(wide, 5, ".lost-text"), 30, "amplifier 5 lost")
        running = [1, 2, 3, 4, 6, 7, 8]
        wait_for(lambda: (lambda m: all(v > -80 for card in m for v in card) or print(m))(
            meter_values(wide, running)), 20, "the meters of the running amplifiers")
        time.sleep(1)
        wide.save_screenshot(os.path.join(args.shots, "web-remote-1280.png"))
        phone = make_browser(360, 740, mobile=True)
        sign_in(phone, rig.base, USER_PASSWORD)
        signed_in(phone, "User", 12)
        time.sleep(2)
        phone.save_screenshot(os.path.join(args.shots, "web-remote-360.png"))
        phone.execute_script("document.querySelector('#amp-5').scrollIntoView()")
        time.sleep(1)
        phone.save_screenshot(os.path.join(args.shots, "web-remote-360-lost.png"))
        phone.execute_script("document.querySelector('#signout').click()")
        wait_for(lambda: by_css(phone, "#signin").is_displayed(), 10, "the sign-in form again")
        sign_in(phone, rig.base, "wrong9")
        wait_for(lambda: "Incorrect" in by_css(phone, "#signin-message").text, 10, "the refusal")
        phone.save_screenshot(os.path.join(args.shots, "web-remote-signin-360.png"))
        log(f"screenshots in {args.shots}")
    finally:
        for d in (wide, phone):
            if d:
                d.quit()
        rig.stop()
        rig.cleanup(keep=False)


def whole_page(driver, path):
    """The whole page, below the fold too, at the browser's scale."""
    import base64

    metrics = driver.execute_cdp_cmd("Page.getLayoutMetrics", {})
    size = metrics["cssContentSize"]
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": size["width"], "height": size["height"], "scale": 1}})
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))


def page_faults(driver):
    """Horizontal scrolling, and visible controls smaller than a finger on a phone."""
    return driver.execute_script("""
      const out = [];
      if (document.documentElement.scrollWidth > window.innerWidth)
        out.push(`scrolls sideways: ${document.documentElement.scrollWidth} > ${window.innerWidth}`);
      for (const el of document.querySelectorAll('button, input, select, summary')) {
        const r = el.getBoundingClientRect();
        if (r.width === 0 || r.height === 0) continue;
        if (r.height < 44 || (r.width < 44 && el.type !== 'range'))
          out.push(`${el.id || el.className || el.tagName} ${Math.round(r.width)}x${Math.round(r.height)}`);
      }
      return out;""")


def views_case(args):
    check(args.shots, "--shots FOLDER")
    out = os.path.join(args.shots, "views")
    os.makedirs(out, exist_ok=True)
    rig = Rig(args, amps=12, zone_size=4)
    sizes = [(360, 740, True), (1280, 800, False)]
    browsers = {}
    try:
        rig.start()
        rig.command("silent 5 on")

        def shoot(name):
            for (w, h, scale), d in browsers.items():
                whole_page(d, os.path.join(out, f"{name}-{w}-x{scale}.png"))
                if w == 360:
                    faults = page_faults(d)
                    if faults:
                        log(f"{name} at 360 x{scale}: {'; '.join(faults)}")

        for scale in (1, 2):
            for w, h, mobile in sizes:
                browsers[(w, h, scale)] = make_browser(w, h, mobile, scale)
        for d in browsers.values():
            d.get(rig.base + "/")
            wait_for(lambda: by_css(d, "#signin").is_displayed(), 10, "the sign-in form")
        shoot("signin")
        for d in browsers.values():
            sign_in(d, rig.base, USER_PASSWORD)
        for d in browsers.values():
            signed_in(d, "User", 12)
        rig.command("force 2 a clip on")
        rig.command("force 4 b temp on")
        rig.command("force 3 a prot on")
        for d in browsers.values():
            wait_for(lambda: "lost" in card_text(d, 5, ".lost-text"), 30, "amplifier 5 lost")
        shoot("user")
        for d in browsers.values():
            d.execute_script("document.querySelector('#signout').click()")
            wait_for(lambda: by_css(d, "#signin").is_displayed(), 10, "the sign-in form again")
            sign_in(d, rig.base, MANAGER_PASSWORD)
        for d in browsers.values():
            signed_in(d, "Manager", 12)
            d.execute_script("document.querySelector('#zone-1 [data-act=\"zone.on\"]').click();")
        time.sleep(3)
        shoot("manager")
        for d in browsers.values():
            d.execute_script("document.querySelector('[data-preset=\"1\"]').click();")
            wait_for(lambda: by_css(d, "#confirm").is_displayed(), 5, "the preset question")
        shoot("preset-confirm")
        for d in browsers.values():
            by_css(d, "#confirm-no").click()
            d.execute_script("document.getElementById('admin-report-view').click();")
            d.execute_script("document.getElementById('admin-zone-names').open = true;")
        time.sleep(2)
        shoot("admin")
        for (w, h, scale), d in browsers.items():
            if scale == 1:
                d.execute_script("document.querySelector('#admin').scrollIntoView();")
                d.save_screenshot(os.path.join(args.shots, f"web-remote-manager-{w}.png"))
        d = browsers[(1280, 800, 1)]
        d.execute_script("document.getElementById('admin-scan').click();")
        wait_for(lambda: by_css(d, "#confirm").is_displayed(), 5, "the scan question")
        by_css(d, "#confirm-yes").click()
        wait_for(lambda: "Scanning" in by_css(d, "#admin-scan-text").text, 20, "the scan's progress")
        time.sleep(1)
        shoot("scan")
        wait_for(lambda: "configure them below" in by_css(d, "#admin-scan-text").text, 90, "the scan's end")
        time.sleep(1)
        shoot("scanned")
        for d in browsers.values():
            d.execute_script("document.querySelector('#signout').click()")
            wait_for(lambda: by_css(d, "#signin").is_displayed(), 10, "the sign-in form again")
        for d in browsers.values():
            # One address for all: the first is told the password is wrong, the others to wait.
            for _ in range(2):
                sign_in(d, rig.base, "wrong9")
                wait_for(lambda: by_css(d, "#signin-message").text, 20, "the refusal")
        time.sleep(1)
        shoot("refused")
        log(f"views in {out}")
    finally:
        for d in browsers.values():
            d.quit()
        rig.stop()
        rig.cleanup(keep=False)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, seconds):
    start, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100 * (cpu_seconds(pid) - start) / (time.monotonic() - t0)


def web_bytes_sent():
    """Bytes each established connection of the web port has had acknowledged, by peer port."""
    text = subprocess.run(["ss", "-Htni", "state", "established", f"( sport = :{WEB_PORT} )"],
                          capture_output=True, text=True).stdout
    out = {}
    peer = None
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 4 and ":" in fields[-1] and not line.startswith("\t"):
            peer = fields[-1]
        m = re.search(r"bytes_acked:(\d+)", line)
        if m and peer:
            out[peer] = int(m.group(1))
    return out


def perf_case(args):
    rig = Rig(args, amps=100, zone_size=10)
    browser = None
    out = []
    try:
        rig.start()
        rig.command("panel-power all on")
        time.sleep(3)
        idle = cpu_share(rig.pid(), 20)
        out.append(f"Corvane CPU, monitoring 100 running amplifiers, no browser: {idle:.1f} % of a core")

        browser = make_browser(1280, 800)
        sign_in(browser, rig.base, MANAGER_PASSWORD)
        signed_in(browser, "Manager", 100)
        time.sleep(3)
        browser.execute_script("performance.clearMeasures('corvane-update');")
        time.sleep(20)
        durations = browser.execute_script(
            "return performance.getEntriesByName('corvane-update').map(e => [e.duration, e.detail]);")
        frames = browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const t = []; let n = 0;
            function f(ts) { t.push(ts); if (++n < 120) requestAnimationFrame(f); else done(t); }
            requestAnimationFrame(f);""")
        d = sorted(x[0] for x in durations)
        cards = [x[1] for x in durations]
        gaps = sorted(b - a for a, b in zip(frames, frames[1:]))
        if d:
            out.append(
                f"Page, 100 live cards, 20 s: {len(d)} updates of {statistics.mean(cards):.0f} cards on average "
                f"(up to {max(cards)}); time per update median {statistics.median(d):.2f} ms, "
                f"95th percentile {d[int(0.95 * (len(d) - 1))]:.2f} ms, longest {d[-1]:.2f} ms")
        if gaps:
            out.append(f"Page frame interval meanwhile: median {statistics.median(gaps):.1f} ms, "
                       f"95th percentile {gaps[int(0.95 * (len(gaps) - 1))]:.1f} ms")

        # Ten subscribed pages: ten tabs of the signed-in browser.
        for _ in range(9):
            browser.switch_to.new_window("tab")
            browser.get(rig.base + "/")
            wait_for(lambda: len(all_css(browser, ".card")) == 100, 20, "100 cards in another tab")
        time.sleep(3)
        sent_before = web_bytes_sent()
        ten = cpu_share(rig.pid(), 20)
        sent = web_bytes_sent()
        rate = sum(sent.get(k, 0) - v for k, v in sent_before.items() if k in sent) / 20 / 1024
        out.append(f"Corvane CPU with 10 pages subscribed to the 100 amplifiers: {ten:.1f} % of a core "
                   f"({ten - idle:+.1f} points over monitoring alone); {len(sent)} sockets open, "
                   f"{rate:.0f} KiB/s sent to them")
    finally:
        if browser:
            browser.quit()
        rig.stop()
        rig.cleanup(keep=False)
    text = "\n".join(out)
    print(text)
    if args.perf_out:
        with open(args.perf_out, "w") as f:
            f.write(text + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["browser", "admin", "prometheus", "screenshots", "views", "perf"])
    parser.add_argument("--corvane", required=True)
    parser.add_argument("--ampsim", required=True)
    parser.add_argument("--folder-tool", required=True)
    parser.add_argument("--shots")
    parser.add_argument("--perf-out")
    args = parser.parse_args()

    if os.environ.get("CORVANE_ISOLATED_NET") != "1":
        print("web_e2e.py: runs only inside scripts/isolated-net.sh")
        return 1
    needs = {"prometheus": [PROMETHEUS], "admin": [CHROMIUM, CHROMEDRIVER, PROMETHEUS]}.get(
        args.case, [CHROMIUM, CHROMEDRIVER])
    missing = [p for p in needs if not os.access(p, os.X_OK)]
    if args.case != "prometheus":
        if importlib.util.find_spec("selenium") is None:
            missing.append("python3-selenium")
    if missing:
        print(f"SKIPPED: not installed: {', '.join(missing)} (scripts/setup.sh installs them)")
        return SKIP
    started = time.monotonic()
    try:
        {"browser": browser_case, "admin": admin_case, "prometheus": prometheus_case, "screenshots": screenshots_case, "views": views_case,
         "perf": perf_case}[args.case](args)
    except Failed as e:
        print(f"FAILED: {e}")
        return 1
    log(f"passed in {time.monotonic() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
