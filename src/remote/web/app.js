// The web remote page: sign-in, the fleet as zones of amplifier cards kept live over one
// WebSocket, and the actions the session's mode allows. Plain script, no libraries: the page is
// served by the desk program itself and must work without any other server.
'use strict';

(() => {
  // What each mode may do; the server checks again, this only keeps refused controls flat.
  const MAY = {
    Manager: { operate: true, adjust: true },
    User: { operate: true, adjust: false },
    Locked: { operate: false, adjust: false },
  };
  const MODE_TEXT = {
    Manager: 'Manager Mode',
    User: 'User Mode: switching only',
    Locked: 'Locked Mode: read only',
  };
  // The meters' scale as the desk draws it: raw readings 0 .. 255, or, once a reading below
  // zero shows that they are output levels, -80 .. 0 (the default output scale).
  const METER_RAW = { lo: 0, hi: 255 };
  const METER_DB = { lo: -80, hi: 0 };
  let meterScale = METER_RAW;
  const SEND_INTERVAL_MS = 100; // a dragged slider sends at most ten values a second
  const HOLD_THUMB_MS = 600; // the thumb stays with the hand this long after the last move
  const REPORT_LINES = 200;
  const BACKOFF_FIRST_MS = 500;
  const BACKOFF_MAX_MS = 10000;

  const $ = (id) => document.getElementById(id);
  const ui = {
    mode: $('mode'),
    link: $('link'),
    signout: $('signout'),
    signin: $('signin'),
    form: $('signin-form'),
    password: $('password'),
    signinButton: $('signin-button'),
    signinMessage: $('signin-message'),
    signinWait: $('signin-wait'),
    signinHelp: $('signin-help'),
    fleet: $('fleet'),
    master: $('master'),
    notice: $('notice'),
    zones: $('zones'),
    report: $('report'),
    reportLines: $('report-lines'),
    confirm: $('confirm'),
    confirmText: $('confirm-text'),
    zoneTemplate: $('zone-template'),
    cardTemplate: $('card-template'),
  };

  let mode = 'Locked';
  let socket = null;
  let wanted = false; // the fleet view is meant to be live (signed in)
  let attempts = 0;
  let reconnectTimer = 0;
  let nextId = 1;
  const pending = new Map(); // command id -> what it was, for its error

  const cards = new Map(); // position -> card
  const zoneViews = new Map(); // zone number (0: amplifiers without a zone) -> zone view
  let zoneData = new Map(); // zone number -> last Zone message
  let structureKey = '';
  let masterMute = null;

  // ---- Updates are gathered and applied once per animation frame. ----
  let queuedState = null;
  const queuedAmps = new Map();
  const queuedZones = new Map();
  let queuedMaster = null;
  let frameRequested = false;
  // Durations of the last flushes, for whoever measures the page (performance entries too).
  const stats = { flushes: 0, last: [] };
  window.corvaneStats = stats;

  function queue() {
    if (!frameRequested) {
      frameRequested = true;
      requestAnimationFrame(flush);
    }
  }

  function flush() {
    frameRequested = false;
    const t0 = performance.now();
    let n = 0;
    if (queuedState) {
      applyState(queuedState);
      queuedState = null;
      n += 1;
    }
    for (const a of queuedAmps.values()) {
      applyAmp(a);
      n += 1;
    }
    queuedAmps.clear();
    for (const z of queuedZones.values()) {
      applyZone(z);
      n += 1;
    }
    queuedZones.clear();
    if (queuedMaster) {
      applyMaster(queuedMaster);
      queuedMaster = null;
    }
    const t1 = performance.now();
    performance.measure('corvane-update', { start: t0, end: t1, detail: n });
    stats.flushes += 1;
    stats.last.push(t1 - t0);
    if (stats.last.length > 1000) stats.last.splice(0, 500);
    if (stats.flushes % 1000 === 0) performance.clearMeasures('corvane-update');
  }

  // ---- Small DOM helpers that touch a node only when its value changes. ----
  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }
  function setFlag(node, cls, on) {
    if (node.classList.contains(cls) !== on) node.classList.toggle(cls, on);
  }
  function setPressed(button, on) {
    const v = on ? 'true' : 'false';
    if (button.getAttribute('aria-pressed') !== v) button.setAttribute('aria-pressed', v);
  }
  function setLight(light, on, name) {
    if (light.classList.contains('lit') === on) return;
    light.classList.toggle('lit', on);
    light.setAttribute('aria-label', `${name} ${on ? 'on' : 'off'}`);
  }
  function unlit(light, name) {
    light.classList.remove('lit');
    light.setAttribute('aria-label', `${name} off`);
  }
  function dB(v) {
    return `${Number(v).toFixed(1)} dB`;
  }
  function ohms(v) {
    if (!(v > 0)) return '– Ω';
    return v >= 100 ? `${Math.round(v)} Ω` : `${Number(v).toFixed(1)} Ω`;
  }

  // ---- Mode ----
  function allowed(needs) {
    return !needs || (MAY[mode] || MAY.Locked)[needs] === true;
  }
  function applyModeTo(root) {
    for (const el of root.querySelectorAll('[data-needs]')) {
      const off = !allowed(el.dataset.needs) || el.dataset.unswitchable === '1';
      if (el.disabled !== off) el.disabled = off;
    }
  }
  function setMode(m) {
    mode = MAY[m] ? m : 'Locked';
    ui.mode.hidden = false;
    setText(ui.mode, MODE_TEXT[mode]);
    ui.mode.className = `mode mode-${mode}`;
    document.body.dataset.mode = mode;
    applyModeTo(document);
  }

  // ---- Cards ----
  function makeChannel(root, key) {
    const q = (s) => root.querySelector(s);
    return {
      key,
      root,
      name: q('.ch-name'),
      prot: q('.prot'),
      temp: q('.temp'),
      clip: q('.clip'),
      load: q('.load-value'),
      loadAlarm: q('.load-alarm'),
      meter: q('.meter'),
      cover: q('.meter-cover'),
      slider: q('.att-slider'),
      value: q('.att-value'),
      mute: q('.mute'),
      solo: q('.solo'),
      prev: {},
      lastInput: 0,
    };
  }

  function makeCard(position) {
    const root = ui.cardTemplate.content.firstElementChild.cloneNode(true);
    const chA = root.querySelector('.channel');
    const chB = chA.cloneNode(true);
    chB.dataset.ch = 'b';
    chB.querySelector('.ch-name').textContent = 'B';
    chA.after(chB);
    root.dataset.position = String(position);
    root.id = `amp-${position}`;
    const card = {
      position,
      root,
      pos: root.querySelector('.pos'),
      name: root.querySelector('.name'),
      power: root.querySelector('.power'),
      standby: root.querySelector('.standby'),
      powerButton: root.querySelector('.power-button'),
      lostText: root.querySelector('.lost-text'),
      channels: [makeChannel(chA, 'a'), makeChannel(chB, 'b')],
      prev: {},
      lostSince: 0,
      data: null,
    };
    card.pos.textContent = String(position);
    unlit(card.power, 'power');
    unlit(card.standby, 'stand-by');
    for (const ch of card.channels) {
      unlit(ch.prot, 'protection');
      unlit(ch.temp, 'temperature');
      unlit(ch.clip, 'clip');
      unlit(ch.loadAlarm, 'load alarm');
      ch.slider.id = `att-${position}-${ch.key}`;
      ch.value.htmlFor = ch.slider.id;
    }
    applyModeTo(root);
    return card;
  }

  function labelCard(card, name) {
    card.root.setAttribute('aria-label', `Amplifier ${card.position} ${name}`);
    card.powerButton.setAttribute('aria-label', `Power of ${name}`);
    for (const ch of card.channels) {
      const c = ch.key.toUpperCase();
      ch.slider.setAttribute('aria-label', `Attenuation of ${name} channel ${c}`);
      ch.mute.setAttribute('aria-label', `Mute ${name} channel ${c}`);
      ch.solo.setAttribute('aria-label', `Solo ${name} channel ${c}`);
      ch.meter.setAttribute('aria-label', `Meter of ${name} channel ${c}`);
    }
  }

  function applyAmp(a) {
    const card = cards.get(a.position);
    // A position the last whole state did not have, or an amplifier moved to another zone: the
    // cards are regrouped from the whole state.
    if (!card || (card.data && card.data.zone !== a.zone)) {
      askWholeState();
      if (!card) return;
    }
    card.data = a;
    const p = card.prev;
    if (p.name !== a.name) {
      setText(card.name, a.name);
      labelCard(card, a.name);
      p.name = a.name;
    }
    if (p.address !== a.address) {
      card.name.title = a.address || '';
      p.address = a.address;
    }
    const connected = a.connected === 1;
    if (p.connected !== connected) {
      setFlag(card.root, 'lost', !connected);
      p.connected = connected;
      if (connected) setText(card.lostText, '');
    }
    if (!connected) {
      card.lostSince = performance.now() - (a.lostMs || 0);
      setText(card.lostText, lostText(card));
    }
    const on = a.power === 1;
    setLight(card.power, on && connected, 'power');
    setLight(card.standby, a.standBy === 1 && connected, 'stand-by');
    if (p.on !== on) {
      setPressed(card.powerButton, on);
      p.on = on;
    }
    const unswitchable = a.switchable === false ? '1' : '0';
    if (card.powerButton.dataset.unswitchable !== unswitchable) {
      card.powerButton.dataset.unswitchable = unswitchable;
      card.powerButton.title = unswitchable === '1' ? 'Switched on at the amplifier' : '';
      card.powerButton.disabled = unswitchable === '1' || !allowed('operate');
    }
    if (p.bridged !== a.bridged) {
      setFlag(card.root, 'bridged', !!a.bridged);
      setText(card.channels[0].name, a.bridged ? 'Bridge' : 'A');
      p.bridged = a.bridged;
    }
    const chs = a.channels || [];
    for (let i = 0; i < 2; i += 1) {
      if (chs[i]) applyChannel(card.channels[i], chs[i], i === 0 && a.bridged);
    }
  }

  function applyChannel(ch, c, doubled) {
    const p = ch.prev;
    setLight(ch.prot, c.prot === 1, 'protection');
    setLight(ch.temp, c.temp === 1, 'temperature');
    setLight(ch.clip, c.clip === 1, 'clip');
    setLight(ch.loadAlarm, c.loadAlarm === 1, 'load alarm');
    if (p.load !== c.load) {
      setText(ch.load, ohms(c.load));
      p.load = c.load;
    }
    if (c.meter < 0 && meterScale.lo === 0) meterScale = METER_DB;
    const lo = typeof c.meterMin === 'number' ? c.meterMin : meterScale.lo;
    const hi = typeof c.meterMax === 'number' ? c.meterMax : meterScale.hi;
    if (p.meter !== c.meter || p.lo !== lo || p.hi !== hi) {
      const f = Math.min(1, Math.max(0, (c.meter - lo) / (hi - lo || 1)));
      // The scale's colours stay put; a cover over its upper part shrinks as the level rises.
      ch.cover.style.transform = `scaleX(${(1 - f).toFixed(3)})`;
      ch.meter.setAttribute('aria-valuenow', String(c.meter));
      if (p.lo !== lo || p.hi !== hi) {
        ch.meter.setAttribute('aria-valuemin', String(lo));
        ch.meter.setAttribute('aria-valuemax', String(hi));
      }
      p.meter = c.meter;
      p.lo = lo;
      p.hi = hi;
    }
    const bottom = typeof c.bottom === 'number' ? c.bottom : doubled ? 160 : 80;
    if (p.bottom !== bottom) {
      ch.slider.max = String(bottom);
      p.bottom = bottom;
    }
    if (p.att !== c.att) {
      setText(ch.value, dB(c.att));
      p.att = c.att;
    }
    placeThumb(ch, c.att);
    if (p.mute !== c.mute) {
      setPressed(ch.mute, c.mute === 1);
      p.mute = c.mute;
    }
    if (p.solo !== c.solo) {
      setPressed(ch.solo, c.solo === 1);
      p.solo = c.solo;
    }
  }

  // The thumb shows the confirmed value, except while the hand is on it.
  function placeThumb(view, value) {
    if (view.dragging || performance.now() - view.lastInput < HOLD_THUMB_MS) return;
    if (Number(view.slider.value) !== value) view.slider.value = String(value);
  }

  function lostText(card) {
    const s = Math.max(0, Math.floor((performance.now() - card.lostSince) / 1000));
    return s < 120 ? `lost ${s} s` : `lost ${Math.floor(s / 60)} min`;
  }

  setInterval(() => {
    for (const card of cards.values()) {
      if (card.prev.connected === false) setText(card.lostText, lostText(card));
    }
  }, 1000);

  // ---- Zones ----
  function makeZone(number) {
    const root = ui.zoneTemplate.content.firstElementChild.cloneNode(true);
    root.dataset.zone = String(number);
    root.id = `zone-${number}`;
    const view = {
      number,
      root,
      bar: root.querySelector('.zone-bar'),
      name: root.querySelector('.zone-name'),
      count: root.querySelector('.zone-count'),
      loadAlarm: root.querySelector('.load-alarm'),
      cards: root.querySelector('.cards'),
      slider: root.querySelector('.att-slider'),
      value: root.querySelector('.att-value'),
      mute: root.querySelector('.mute'),
      solo: root.querySelector('.solo'),
      prev: {},
      lastInput: 0,
    };
    view.slider.id = `zone-att-${number}`;
    view.value.htmlFor = view.slider.id;
    unlit(view.loadAlarm, 'load alarm');
    if (number === 0) {
      // Amplifiers without a zone: their own group, with no zone controls.
      for (const el of view.bar.querySelectorAll('button, .att, .load-alarm')) el.remove();
      view.name.textContent = 'No zone';
      view.bar.setAttribute('aria-label', 'Amplifiers without a zone');
    }
    applyModeTo(root);
    return view;
  }

  function applyZone(z) {
    zoneData.set(z.number, z);
    const view = zoneViews.get(z.number);
    if (!view) return;
    const p = view.prev;
    if (p.name !== z.name) {
      setText(view.name, z.name);
      view.bar.setAttribute('aria-label', z.name);
      view.slider.setAttribute('aria-label', `Attenuation of ${z.name}`);
      for (const b of view.bar.querySelectorAll('button[data-act]')) {
        b.setAttribute('aria-label', `${z.name} ${b.textContent}`);
      }
      p.name = z.name;
    }
    const members = (z.members || []).length;
    const count = z.sequence ? `${z.onCount}/${members} on, switching on…` : `${z.onCount}/${members} on`;
    setText(view.count, count);
    setFlag(view.root, 'sequencing', z.sequence === 1);
    setLight(view.loadAlarm, z.loadAlarm === 1, 'load alarm');
    if (p.att !== z.att) {
      setText(view.value, dB(z.att));
      p.att = z.att;
    }
    placeThumb(view, z.att);
    setPressed(view.mute, z.mute === 1);
    setPressed(view.solo, z.solo === 1);
  }

  function applyMaster(m) {
    masterMute = m.mute === 1;
    setPressed(ui.master.querySelector('.mute'), masterMute);
  }

  // ---- The whole state ----
  function groupsOf(state) {
    const placed = new Set();
    const groups = [];
    const zonesSorted = [...(state.zones || [])].sort((x, y) => x.number - y.number);
    const known = new Set((state.amps || []).map((a) => a.position));
    for (const z of zonesSorted) {
      const members = (z.members || []).filter((p) => known.has(p) && !placed.has(p));
      members.forEach((p) => placed.add(p));
      groups.push([z.number, members]);
    }
    const loose = (state.amps || [])
      .map((a) => a.position)
      .filter((p) => !placed.has(p))
      .sort((x, y) => x - y);
    if (loose.length) groups.push([0, loose]);
    return groups;
  }

  function applyState(state) {
    if (state.mode) setMode(state.mode);
    const groups = groupsOf(state);
    const key = JSON.stringify(groups);
    if (key !== structureKey) {
      rebuild(groups);
      structureKey = key;
    }
    zoneData = new Map();
    for (const z of state.zones || []) applyZone(z);
    for (const a of state.amps || []) applyAmp(a);
    if (state.master) applyMaster(state.master);
  }

  function rebuild(groups) {
    const keepCards = new Set();
    const keepZones = new Set();
    const frag = document.createDocumentFragment();
    for (const [number, members] of groups) {
      let view = zoneViews.get(number);
      if (!view) {
        view = makeZone(number);
        zoneViews.set(number, view);
      }
      keepZones.add(number);
      for (const p of members) {
        let card = cards.get(p);
        if (!card) {
          card = makeCard(p);
          cards.set(p, card);
        }
        keepCards.add(p);
        view.cards.appendChild(card.root);
      }
      frag.appendChild(view.root);
    }
    for (const [p, card] of cards) {
      if (!keepCards.has(p)) {
        card.root.remove();
        cards.delete(p);
      }
    }
    for (const [n, view] of zoneViews) {
      if (!keepZones.has(n)) {
        view.root.remove();
        zoneViews.delete(n);
      }
    }
    ui.zones.replaceChildren(frag);
  }

  // ---- Commands ----
  let lastStateAsk = -Infinity;
  function askWholeState() {
    const now = performance.now();
    if (now - lastStateAsk < 2000) return;
    lastStateAsk = now;
    send({ cmd: 'state' }, true);
  }

  function send(message, quiet) {
    if (!socket || socket.readyState !== WebSocket.OPEN) {
      if (!quiet) showNotice('Not connected: the command was not sent.');
      return 0;
    }
    const id = nextId;
    nextId += 1;
    pending.set(id, message);
    if (pending.size > 500) pending.delete(pending.keys().next().value);
    socket.send(JSON.stringify({ ...message, id }));
    return id;
  }

  let noticeTimer = 0;
  function showNotice(text) {
    ui.notice.textContent = text;
    ui.notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => {
      ui.notice.hidden = true;
    }, 6000);
  }

  // A slider sends while it is dragged, at most every SEND_INTERVAL_MS, and its last value
  // when it is let go.
  function makeSender(view, build) {
    return {
      lastSent: 0,
      lastValue: null,
      timer: 0,
      push(value) {
        view.lastInput = performance.now();
        const now = performance.now();
        const due = this.lastSent + SEND_INTERVAL_MS - now;
        clearTimeout(this.timer);
        // Too soon after the last one: the latest value goes when the interval is up, so the
        // value the hand lets go of is always sent.
        if (due <= 0) this.fire(value);
        else this.timer = setTimeout(() => this.fire(value), due);
      },
      fire(value) {
        if (value === this.lastValue && performance.now() - this.lastSent < 1000) return;
        this.lastSent = performance.now();
        this.lastValue = value;
        send(build(value));
      },
    };
  }

  const senders = new WeakMap();
  function senderFor(slider) {
    let s = senders.get(slider);
    if (s) return s;
    const cardRoot = slider.closest('.card');
    if (cardRoot) {
      const card = cards.get(Number(cardRoot.dataset.position));
      const chKey = slider.closest('.channel').dataset.ch;
      const view = card.channels[chKey === 'a' ? 0 : 1];
      s = makeSender(view, (db) => ({ cmd: 'channel.att', position: card.position, channel: chKey, db }));
      s.view = view;
    } else {
      const zoneRoot = slider.closest('.zone');
      const view = zoneViews.get(Number(zoneRoot.dataset.zone));
      s = makeSender(view, (db) => ({ cmd: 'zone.att', zone: view.number, db }));
      s.view = view;
    }
    senders.set(slider, s);
    return s;
  }

  function onSlider(event) {
    const slider = event.target;
    if (!slider.classList || !slider.classList.contains('att-slider')) return;
    const s = senderFor(slider);
    if (!s.view) return;
    s.push(Number(slider.value));
  }

  ui.zones.addEventListener('input', onSlider);
  ui.zones.addEventListener('change', onSlider);
  ui.zones.addEventListener('pointerdown', (e) => {
    if (!e.target.classList.contains('att-slider')) return;
    const s = senderFor(e.target);
    if (s.view) s.view.dragging = true;
  });
  document.addEventListener('pointerup', () => {
    for (const card of cards.values()) for (const ch of card.channels) ch.dragging = false;
    for (const view of zoneViews.values()) view.dragging = false;
  });

  ui.zones.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (!button || button.disabled) return;
    const cardRoot = button.closest('.card');
    if (cardRoot) {
      const card = cards.get(Number(cardRoot.dataset.position));
      if (!card || !card.data) return;
      if (button.classList.contains('power-button')) {
        send({ cmd: 'amp.power', position: card.position, value: card.data.power === 1 ? 0 : 1 });
        return;
      }
      const chRoot = button.closest('.channel');
      if (!chRoot) return;
      const i = chRoot.dataset.ch === 'a' ? 0 : 1;
      const c = (card.data.channels || [])[i] || {};
      const what = button.classList.contains('mute') ? 'mute' : 'solo';
      send({ cmd: `channel.${what}`, position: card.position, channel: chRoot.dataset.ch, value: c[what] === 1 ? 0 : 1 });
      return;
    }
    const zoneRoot = button.closest('.zone');
    if (!zoneRoot) return;
    const number = Number(zoneRoot.dataset.zone);
    const z = zoneData.get(number) || {};
    const act = button.dataset.act;
    if (act === 'zone.mute' || act === 'zone.solo') {
      const what = act.slice(5);
      send({ cmd: act, zone: number, value: z[what] === 1 ? 0 : 1 });
    } else if (act) {
      send({ cmd: act, zone: number });
    }
  });

  ui.master.addEventListener('click', async (e) => {
    const button = e.target.closest('button');
    if (!button || button.disabled) return;
    if (button.dataset.preset !== undefined) {
      const slot = Number(button.dataset.preset);
      const what = slot === 0 ? 'the last scene (S0)' : `quick preset S${slot}`;
      if (await confirmAction(`Load ${what}? Every amplifier in it takes its settings.`)) {
        send({ cmd: 'preset.load', slot });
      }
      return;
    }
    const act = button.dataset.act;
    if (act === 'master.mute') send({ cmd: act, value: masterMute ? 0 : 1 });
    else if (act) send({ cmd: act });
  });

  function confirmAction(text, yes = 'Load') {
    return new Promise((resolve) => {
      ui.confirmText.textContent = text;
      $('confirm-yes').textContent = yes;
      ui.confirm.returnValue = '';
      const done = () => {
        ui.confirm.removeEventListener('close', done);
        resolve(ui.confirm.returnValue === 'ok');
      };
      ui.confirm.addEventListener('close', done);
      ui.confirm.showModal();
      $('confirm-no').focus();
    });
  }

  // ---- Event report ----
  function addReportLine(line) {
    const list = ui.reportLines;
    const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 8;
    const li = document.createElement('li');
    li.textContent = line;
    li.className = 'new';
    list.appendChild(li);
    while (list.childElementCount > REPORT_LINES) list.firstElementChild.remove();
    if (atEnd) list.scrollTop = list.scrollHeight;
  }

  // ---- The socket ----
  function setLink(text, cls) {
    setText(ui.link, text);
    ui.link.className = `link ${cls || ''}`;
  }

  // Other parts of the page (the Manager's administration, admin.js) send through this socket
  // and hear its messages.
  const hearers = [];
  window.corvaneRemote = {
    send,
    confirmAction,
    showNotice,
    hear(fn) {
      hearers.push(fn);
    },
    mode: () => mode,
  };

  function onMessage(event) {
    let m;
    try {
      m = JSON.parse(event.data);
    } catch {
      return;
    }
    for (const hear of hearers) hear(m);
    switch (m.type) {
      case 'hello':
        attempts = 0;
        setMode(m.mode);
        setLink('Connected', 'up');
        break;
      case 'state':
        queuedState = m;
        queuedAmps.clear();
        queuedZones.clear();
        queue();
        break;
      case 'amp':
        queuedAmps.set(m.amp.position, m.amp);
        queue();
        break;
      case 'zone':
        queuedZones.set(m.zone.number, m.zone);
        queue();
        break;
      case 'master':
        queuedMaster = m.master;
        queue();
        break;
      case 'mode':
        setMode(m.mode);
        break;
      case 'report':
        addReportLine(m.line);
        break;
      case 'result':
        pending.delete(m.id);
        break;
      case 'error': {
        const what = pending.get(m.id);
        pending.delete(m.id);
        if (what && what.cmd === 'state') break; // asked by the page itself; the next one comes
        showNotice(what ? `${what.cmd}: ${m.error}` : m.error);
        // A refused slider value: its thumb goes back to what the amplifier holds.
        for (const card of cards.values()) {
          if (card.data) applyAmp(card.data);
        }
        break;
      }
      default:
        break;
    }
  }

  function connect() {
    clearTimeout(reconnectTimer);
    if (!wanted) return;
    const url = `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/ws`;
    let ws;
    try {
      ws = new WebSocket(url);
    } catch {
      scheduleReconnect();
      return;
    }
    socket = ws;
    setLink(attempts ? 'Reconnecting…' : 'Connecting…', 'wait');
    ws.onmessage = onMessage;
    // A connection that never opens may end with an error event alone.
    const dropped = () => {
      if (socket !== ws) return;
      socket = null;
      if (wanted) scheduleReconnect();
    };
    ws.onclose = dropped;
    ws.onerror = () => {
      if (ws.readyState === WebSocket.CLOSED) dropped();
      else if (ws.readyState === WebSocket.CONNECTING) setTimeout(() => ws.readyState === WebSocket.CLOSED && dropped(), 1000);
    };
  }

  function scheduleReconnect() {
    attempts += 1;
    const base = Math.min(BACKOFF_MAX_MS, BACKOFF_FIRST_MS * 2 ** (attempts - 1));
    const delay = Math.round(base / 2 + Math.random() * (base / 2));
    setLink(`Connection lost: retrying in ${Math.ceil(delay / 1000)} s`, 'down');
    setFlag(document.body, 'offline', true);
    reconnectTimer = setTimeout(async () => {
      // The session may have ended meanwhile (idle expiry, sign-out elsewhere).
      const s = await session();
      if (s === 'signed-out') {
        showSignIn('Your session ended. Sign in again.');
        return;
      }
      if (s === 'unreachable') {
        scheduleReconnect();
        return;
      }
      setFlag(document.body, 'offline', false);
      connect();
    }, delay);
  }

  async function session() {
    try {
      const r = await fetch('/api/session', { cache: 'no-store' });
      if (r.status === 200) {
        const body = await r.json().catch(() => ({}));
        if (body.mode) setMode(body.mode);
        return 'signed-in';
      }
      return r.status === 401 ? 'signed-out' : 'unreachable';
    } catch {
      return 'unreachable';
    }
  }

  // ---- Sign-in ----
  let retryTimer = 0;
  function showSignIn(message) {
    wanted = false;
    if (socket) {
      const s = socket;
      socket = null;
      s.close();
    }
    ui.fleet.hidden = true;
    ui.report.hidden = true;
    ui.signout.hidden = true;
    ui.mode.hidden = true;
    setLink('', '');
    ui.signin.hidden = false;
    ui.signinMessage.textContent = message || '';
    ui.password.focus();
  }

  function showFleet() {
    ui.signin.hidden = true;
    ui.signinHelp.hidden = true;
    ui.fleet.hidden = false;
    ui.report.hidden = false;
    ui.signout.hidden = false;
    wanted = true;
    attempts = 0;
    connect();
  }

  // The server's refusal stays; below it the wait counts down and the button waits with it.
  function waitBeforeRetry(seconds) {
    clearInterval(retryTimer);
    let left = Math.max(1, Math.ceil(seconds));
    ui.signinButton.disabled = true;
    ui.signinWait.hidden = false;
    const tick = () => {
      if (left <= 0) {
        clearInterval(retryTimer);
        ui.signinButton.disabled = false;
        ui.signinWait.hidden = true;
        return;
      }
      ui.signinWait.textContent = `Try again in ${left} s.`;
      left -= 1;
    };
    tick();
    retryTimer = setInterval(tick, 1000);
  }

  ui.form.addEventListener('submit', async (e) => {
    e.preventDefault();
    if (ui.signinButton.disabled) return;
    ui.signinButton.disabled = true;
    ui.signinMessage.textContent = 'Signing in…';
    let r;
    let body = {};
    try {
      r = await fetch('/api/signin', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ password: ui.password.value }),
        cache: 'no-store',
      });
      body = await r.json().catch(() => ({}));
    } catch {
      ui.signinButton.disabled = false;
      ui.signinMessage.textContent = 'Corvane does not answer.';
      return;
    }
    ui.password.value = '';
    ui.signinButton.disabled = false;
    ui.signinWait.hidden = true;
    clearInterval(retryTimer);
    if (r.status === 200) {
      ui.signinMessage.textContent = '';
      setMode(body.mode);
      showFleet();
      return;
    }
    ui.signinMessage.textContent = body.error || `Refused (${r.status}).`;
    ui.signinHelp.hidden = !body.noPassword;
    if (r.status === 429 && body.retryAfter) waitBeforeRetry(body.retryAfter);
  });

  ui.signout.addEventListener('click', async () => {
    wanted = false;
    try {
      await fetch('/api/signout', { method: 'POST', cache: 'no-store' });
    } catch {
      // Signed out here either way; the server forgets the session when it idles out.
    }
    showSignIn('Signed out.');
  });

  // ---- Start ----
  (async () => {
    const s = await session();
    if (s === 'signed-in') showFleet();
    else showSignIn(s === 'unreachable' ? 'Corvane does not answer.' : '');
  })();
})();
