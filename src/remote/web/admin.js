// The Manager's administration on the web page: "Scan Amps" with its progress, Config Amps'
// table (name, bridge, zone of each amplifier, the zones' names), scenes, quick presets, the
// start-up option and the event report. Every rule stays in Corvane; the page asks the
// questions the window would ask and sends what the operator chose.
'use strict';

(() => {
  const remote = window.corvaneRemote;
  if (!remote) return;
  const $ = (id) => document.getElementById(id);
  const ROWS_PER_MESSAGE = 20; // Config Amps' rows come in parts that fit one message
  const NAME_LENGTH = 8;
  const SCENE_LOSS = 'The current scene data will be lost.\nDo you want to continue?';

  const ui = {
    scan: $('admin-scan'),
    scanProgress: $('admin-scan-progress'),
    scanText: $('admin-scan-text'),
    configState: $('admin-config-state'),
    configBody: document.querySelector('#admin-config-table tbody'),
    zoneList: $('admin-zone-list'),
    configRead: $('admin-config-read'),
    configOk: $('admin-config-ok'),
    configCancel: $('admin-config-cancel'),
    sceneList: $('admin-scene-list'),
    sceneLoad: $('admin-scene-load'),
    sceneName: $('admin-scene-name'),
    sceneSave: $('admin-scene-save'),
    presetList: $('admin-preset-list'),
    presetSlot: $('admin-preset-slot'),
    presetName: $('admin-preset-name'),
    presetSave: $('admin-preset-save'),
    startup: $('admin-startup'),
    startupSet: $('admin-startup-set'),
    reportView: $('admin-report-view'),
    reportExport: $('admin-report-export'),
    reportFile: $('admin-report-file'),
    reportLines: $('admin-report-lines'),
  };

  // ---- Requests: a promise per command, settled by its result or its error ----
  const waiting = new Map();
  function request(message) {
    return new Promise((resolve, reject) => {
      const id = remote.send(message);
      if (!id) {
        reject(new Error('not connected'));
        return;
      }
      waiting.set(id, { resolve, reject });
    });
  }
  remote.hear((m) => {
    if (m.type === 'scan') showScan(m);
    if ((m.type === 'hello' || m.type === 'mode') && m.mode === 'Manager') readAll();
    if (m.type !== 'result' && m.type !== 'error') return;
    const w = waiting.get(m.id);
    if (!w) return;
    waiting.delete(m.id);
    if (m.type === 'result') w.resolve(m);
    else w.reject(new Error(m.error));
  });
  // A refusal is already shown as the page's notice; these only keep the panel current.
  const quietly = (promise) => promise.catch(() => undefined);

  function readAll() {
    quietly(request({ cmd: 'admin.scan.state' }).then((r) => showScan(r.scan)));
    readConfig();
    readScenes();
  }

  // ---- Scan ----
  let configWasPending = false;
  function showScan(s) {
    ui.scanProgress.value = s.percent;
    if (s.running) ui.scanText.textContent = `Scanning… ${s.found} found ${s.count}`;
    else if (s.configPending) ui.scanText.textContent = `${s.count}: configure them below`;
    else ui.scanText.textContent = '';
    // The end of a scan opens Config Amps: its rows are read once.
    if (s.configPending && !configWasPending) readConfig();
    configWasPending = s.configPending;
  }

  ui.scan.addEventListener('click', async () => {
    // The window asks before the scene on screen is given up; so does the page.
    const shown = document.querySelectorAll('#zones .card').length > 0;
    if (shown && !(await remote.confirmAction(SCENE_LOSS, 'Yes'))) return;
    quietly(request({ cmd: 'admin.scan', confirmed: shown }));
  });

  // ---- Config Amps ----
  let config = null;
  function readConfig() {
    quietly(request({ cmd: 'admin.config' }).then((r) => showConfig(r.config)));
  }

  function cell(row, child) {
    const td = document.createElement('td');
    if (typeof child === 'string') td.textContent = child;
    else td.appendChild(child);
    row.appendChild(td);
    return child;
  }
  function nameInput(value, label) {
    const input = document.createElement('input');
    input.type = 'text';
    input.maxLength = NAME_LENGTH;
    input.value = value;
    input.setAttribute('aria-label', label);
    return input;
  }

  function showConfig(c) {
    config = c;
    ui.configState.textContent = c.applying
      ? 'Applying…'
      : c.open
        ? 'Config Amps is open: OK applies the table.'
        : 'OK opens Config Amps, applies the table and claims the amplifiers again.';
    ui.configCancel.hidden = !(c.open && c.cancellable);
    ui.configBody.replaceChildren();
    for (const r of c.rows) {
      const tr = document.createElement('tr');
      tr.dataset.position = r.position;
      cell(tr, String(r.position));
      cell(tr, r.address);
      cell(tr, r.model);
      const bridge = document.createElement('input');
      bridge.type = 'checkbox';
      bridge.checked = r.bridge;
      bridge.className = 'bridge';
      bridge.setAttribute('aria-label', `Bridge ${r.position}`);
      cell(tr, bridge);
      cell(tr, nameInput(r.name, `Name ${r.position}`)).className = 'name';
      cell(tr, nameInput(r.nameA, `Channel A ${r.position}`)).className = 'name-a';
      const b = cell(tr, nameInput(r.nameB, `Channel B ${r.position}`));
      b.className = 'name-b';
      b.disabled = r.bridge;
      bridge.addEventListener('change', () => {
        b.disabled = bridge.checked;
      });
      const zone = document.createElement('select');
      zone.className = 'zone';
      zone.setAttribute('aria-label', `Zone ${r.position}`);
      c.zoneNames.forEach((name, i) => zone.add(new Option(name, String(i + 1))));
      zone.value = String(r.zone);
      cell(tr, zone);
      ui.configBody.appendChild(tr);
    }
    ui.zoneList.replaceChildren();
    c.zoneNames.forEach((name, i) => {
      const label = document.createElement('label');
      label.textContent = `${i + 1}`;
      const input = nameInput(name, `Zone name ${i + 1}`);
      input.dataset.zone = String(i + 1);
      label.appendChild(input);
      ui.zoneList.appendChild(label);
    });
  }

  ui.configRead.addEventListener('click', readConfig);
  ui.configCancel.addEventListener('click', () => {
    quietly(request({ cmd: 'admin.config.cancel' }).then(readConfig));
  });

  ui.configOk.addEventListener('click', async () => {
    if (!config) return;
    const rows = [...ui.configBody.querySelectorAll('tr')].map((tr) => ({
      position: Number(tr.dataset.position),
      name: tr.querySelector('.name').value,
      nameA: tr.querySelector('.name-a').value,
      nameB: tr.querySelector('.name-b').value,
      bridge: tr.querySelector('.bridge').checked,
      zone: Number(tr.querySelector('.zone').value),
    }));
    const inputs = [...ui.zoneList.querySelectorAll('input')];
    const renamed = inputs.some((input, i) => input.value !== config.zoneNames[i]);
    const zoneNames = renamed ? inputs.map((input) => input.value) : [];
    ui.configOk.disabled = true;
    try {
      // Every part but the last only edits; the last one is "OK".
      for (let start = 0; start < rows.length || start === 0; start += ROWS_PER_MESSAGE) {
        const last = start + ROWS_PER_MESSAGE >= rows.length;
        const part = { cmd: 'admin.config.apply', rows: rows.slice(start, start + ROWS_PER_MESSAGE), ok: last };
        if (last) part.zoneNames = zoneNames;
        await request(part);
      }
      ui.configState.textContent = 'Applying…';
      setTimeout(readConfig, 3500); // the apply step runs three seconds after "OK"
    } catch {
      // The refusal is shown as the page's notice.
    } finally {
      ui.configOk.disabled = false;
    }
  });

  // ---- Scenes, quick presets, start-up option ----
  function readScenes() {
    quietly(
      request({ cmd: 'admin.scenes' }).then((r) => {
        const chosen = ui.sceneList.value;
        ui.sceneList.replaceChildren(...r.scenes.map((name) => new Option(name, name)));
        if (r.scenes.includes(chosen)) ui.sceneList.value = chosen;
        ui.presetList.replaceChildren(
          ...r.presets.map((p) => {
            const li = document.createElement('li');
            li.textContent = `S${p.slot}${p.alias ? ` ${p.alias}` : ''}: ${p.exists ? 'saved' : 'empty'}`;
            return li;
          }),
        );
        ui.startup.replaceChildren(...r.startup.items.map((item, i) => new Option(item, String(i + 1))));
        ui.startup.value = String(r.startup.value);
      }),
    );
  }

  ui.sceneLoad.addEventListener('click', async () => {
    const name = ui.sceneList.value;
    if (!name) return;
    if (!(await remote.confirmAction(`Load scene ${name}? ${SCENE_LOSS}`))) return;
    quietly(request({ cmd: 'admin.scene.load', name, confirmed: true }));
  });

  ui.sceneSave.addEventListener('click', async () => {
    const name = ui.sceneName.value.trim();
    if (!name) return;
    const exists = [...ui.sceneList.options].some((o) => o.value === name);
    if (exists && !(await remote.confirmAction(`Scene ${name} exists. Replace it?`, 'Replace'))) return;
    quietly(request({ cmd: 'admin.scene.save', name, confirmed: exists }).then(readScenes));
  });

  ui.presetSave.addEventListener('click', () => {
    const slot = Number(ui.presetSlot.value);
    quietly(request({ cmd: 'admin.preset.save', slot, name: ui.presetName.value }).then(readScenes));
  });

  ui.startupSet.addEventListener('click', () => {
    quietly(request({ cmd: 'admin.startup', value: Number(ui.startup.value) }).then(readScenes));
  });

  // ---- Event report ----
  ui.reportView.addEventListener('click', () => {
    quietly(
      request({ cmd: 'admin.report', count: 200 }).then((r) => {
        ui.reportLines.textContent = r.lines.join('\n');
        ui.reportLines.scrollTop = ui.reportLines.scrollHeight;
      }),
    );
  });

  ui.reportExport.addEventListener('click', () => {
    ui.reportFile.textContent = '';
    quietly(
      request({ cmd: 'admin.report.export' }).then((r) => {
        ui.reportFile.textContent = `${r.export.rows} events in Reports/${r.export.file}`;
      }),
    );
  });
})();
