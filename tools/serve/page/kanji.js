// zelk-serve's page: finding a kanji that cannot be typed (by its
// components and stroke count, or drawn on a pad), and the kanji panel a
// learner reads. The search box and its results are zelk.js's; this file
// asks it for a search by typing into the box, as a user would.
//
// Dictionary text goes into the page as text (textContent) only.
'use strict';

(function () {
  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function getJson(url) {
    return fetch(url, { headers: { Accept: 'application/json' } }).then(function (r) { return r.json(); });
  }

  // A search for word in the page's own box.
  function searchFor(word) {
    const box = document.getElementById('q');
    if (!box) return;
    box.value = word;
    box.dispatchEvent(new Event('input', { bubbles: true }));
  }

  // ---- The panel.

  // One reading a span of its own that never breaks inside (た.べる).
  function readings(list) {
    const dd = el('dd', 'readings');
    dd.lang = 'ja';
    list.forEach(function (r, i) {
      if (i > 0) dd.appendChild(document.createTextNode('\u3001 '));
      dd.appendChild(el('span', 'reading-item', r));
    });
    return dd;
  }

  // The panel of one kanji (an item of /api/kanji). onClose is called by
  // its close control; Escape is the page's (closeFocused below).
  function panel(info, onClose) {
    const section = el('section', 'kanji-info');
    section.tabIndex = -1;
    section.setAttribute('aria-label', 'the kanji ' + info.kanji);
    const big = el('div', 'big', info.kanji);
    big.lang = 'ja';
    section.appendChild(big);
    const close = el('button', 'kanji-close', '\u00d7');
    close.type = 'button';
    close.setAttribute('aria-label', 'close the panel of ' + info.kanji);
    close.title = 'Close (Esc)';
    close.addEventListener('click', function () { onClose(); });
    section.appendChild(close);
    const dl = el('dl');
    function row(name, dd) {
      dl.appendChild(el('dt', '', name));
      dl.appendChild(dd);
    }
    function text(name, value) {
      if (value === undefined || value === null || value === '') return;
      row(name, el('dd', '', String(value)));
    }
    const labels = info.labels || {};
    text('meanings', info.meanings && info.meanings.join('; '));
    if (info.on && info.on.length) row('on', readings(info.on));
    if (info.kun && info.kun.length) row('kun', readings(info.kun));
    if (info.nanori && info.nanori.length) row('in names', readings(info.nanori));
    text('strokes', info.strokes);
    text('grade', labels.grade);
    text('JLPT', labels.jlpt);
    text('frequency', labels.frequency);
    if (info.radical) {
      const dd = el('dd');
      dd.lang = 'ja';
      dd.textContent = 'radical ' + info.radical.number + ' ';
      dd.appendChild(el('span', 'radical-char', info.radical.radical || ''));
      row('radical', dd);
    }
    if (info.components && info.components.length) {
      const dd = el('dd', 'chips');
      dd.lang = 'ja';
      for (const c of info.components) {
        const b = el('button', 'chip', c);
        b.type = 'button';
        b.dataset.component = c;
        b.title = 'other kanji with ' + c;
        b.setAttribute('aria-label', 'find other kanji with the component ' + c);
        b.addEventListener('click', function () { finder.chooseOnly(c); });
        dd.appendChild(b);
      }
      row('components', dd);
    }
    if (info.words && info.words.length) {
      const dd = el('dd', 'kanji-words');
      const list = el('ul');
      for (const w of info.words) {
        const li = el('li');
        const b = el('button', 'word', w.headword);
        b.type = 'button';
        b.lang = 'ja';
        b.dataset.word = w.headword;
        b.addEventListener('click', function () { searchFor(w.headword); });
        li.appendChild(b);
        if (w.reading) {
          const r = el('span', 'word-reading', w.reading);
          r.lang = 'ja';
          li.appendChild(r);
        }
        if (w.gloss) li.appendChild(el('span', 'word-gloss', w.gloss));
        list.appendChild(li);
      }
      dd.appendChild(list);
      row('words', dd);
    }
    section.appendChild(dl);
    return section;
  }

  // The panels open, latest last: Escape in one closes it and puts the
  // focus back where it was when the panel opened.
  const open = [];

  function track(section, returnTo, remove) {
    const entry = { section: section, returnTo: returnTo, remove: remove };
    open.push(entry);
    return function () { closeEntry(entry); };
  }

  function closeEntry(entry) {
    const i = open.indexOf(entry);
    if (i < 0) return;
    open.splice(i, 1);
    entry.remove();
    if (entry.returnTo && document.contains(entry.returnTo)) entry.returnTo.focus();
  }

  // Escape: closes the open panel that holds the focus (or whose opener
  // has it); true when one was closed.
  function closeFocused(active) {
    for (let i = open.length - 1; i >= 0; i--) {
      const entry = open[i];
      if (!document.contains(entry.section)) { open.splice(i, 1); continue; }
      if (active && (entry.section.contains(active) || entry.returnTo === active)) {
        closeEntry(entry);
        return true;
      }
    }
    return false;
  }

  // Opens the panel of kanji c in place (a container) and focuses it.
  function openIn(container, c, returnTo, before) {
    return getJson('/api/kanji?c=' + encodeURIComponent(c)).then(function (answer) {
      const info = answer.kanji && answer.kanji[0];
      if (!info) return null;
      for (const old of Array.from(container.querySelectorAll(':scope > .kanji-info'))) {
        const e = open.find(function (o) { return o.section === old; });
        if (e) { open.splice(open.indexOf(e), 1); }
        old.remove();
      }
      let closer = null;
      const section = panel(info, function () { closer(); });
      closer = track(section, returnTo, function () {
        section.remove();
        if (before) before(false);
      });
      container.appendChild(section);
      if (before) before(true);
      section.focus();
      return section;
    }).catch(function () { return null; });
  }

  // ---- The finder: components, strokes, drawing.

  const finder = {
    root: null, picker: null, found: null, status: null, strokes: null, panelPlace: null,
    components: null, chosen: [], sent: 0, shown: 0,
    ensureLoaded: null, chooseOnly: null,
  };

  function buildFinder() {
    const root = el('details', 'kanji-finder');
    root.id = 'kanji-finder';
    const summary = el('summary', '', 'Find a kanji by its parts, strokes or drawing');
    root.appendChild(summary);
    const body = el('div', 'finder-body');

    // Components and strokes.
    const parts = el('section', 'finder-parts');
    parts.setAttribute('aria-label', 'by components');
    const bar = el('div', 'finder-bar');
    const strokesLabel = el('label', '', 'Strokes ');
    strokesLabel.htmlFor = 'kanji-strokes';
    const strokes = el('input');
    strokes.id = 'kanji-strokes';
    strokes.type = 'text';
    strokes.inputMode = 'numeric';
    strokes.autocomplete = 'off';
    strokes.placeholder = 'e.g. 11 or 10-12';
    strokes.size = 8;
    const reset = el('button', 'finder-reset', 'Reset');
    reset.type = 'button';
    bar.appendChild(strokesLabel);
    bar.appendChild(strokes);
    bar.appendChild(reset);
    parts.appendChild(bar);
    const picker = el('div', 'picker');
    picker.id = 'kanji-picker';
    picker.setAttribute('aria-label', 'components, by stroke count');
    parts.appendChild(picker);
    const status = el('p', 'finder-status');
    status.setAttribute('aria-live', 'polite');
    parts.appendChild(status);
    const found = el('ul', 'found');
    found.id = 'kanji-found';
    found.setAttribute('aria-label', 'kanji found');
    parts.appendChild(found);
    body.appendChild(parts);

    // The drawing pad.
    body.appendChild(buildPad());

    const panelPlace = el('div', 'finder-panel');
    body.appendChild(panelPlace);
    root.appendChild(body);

    finder.root = root;
    finder.picker = picker;
    finder.found = found;
    finder.status = status;
    finder.strokes = strokes;
    finder.panelPlace = panelPlace;

    root.addEventListener('toggle', function () { if (root.open) finder.ensureLoaded(); });
    reset.addEventListener('click', function () {
      finder.chosen = [];
      strokes.value = '';
      narrow();
    });
    let strokeTimer = 0;
    strokes.addEventListener('input', function () {
      clearTimeout(strokeTimer);
      strokeTimer = setTimeout(narrow, 150);
    });
    picker.addEventListener('click', function (e) {
      const b = e.target.closest ? e.target.closest('button.component') : null;
      if (!b || b.disabled) return;
      const c = b.dataset.component;
      const at = finder.chosen.indexOf(c);
      if (at >= 0) finder.chosen.splice(at, 1);
      else finder.chosen.push(c);
      try { performance.mark('zelk-component-click-' + (finder.sent + 1)); } catch (err) { /* old browsers */ }
      narrow();
    });
    // Arrow keys move among the buttons that can be chosen: left and right
    // one by one, up and down to the group of fewer or more strokes.
    picker.addEventListener('keydown', function (e) {
      if (['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].indexOf(e.key) < 0) return;
      const b = e.target.closest ? e.target.closest('button.component') : null;
      if (!b) return;
      e.preventDefault();
      e.stopPropagation();
      const all = Array.from(picker.querySelectorAll('button.component:not(:disabled)'));
      let to = null;
      if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
        to = all[all.indexOf(b) + (e.key === 'ArrowRight' ? 1 : -1)];
      } else {
        const groups = Array.from(picker.querySelectorAll('.picker-group'));
        const from = groups.indexOf(b.closest('.picker-group'));
        const step = e.key === 'ArrowDown' ? 1 : -1;
        for (let g = from + step; g >= 0 && g < groups.length && !to; g += step)
          to = groups[g].querySelector('button.component:not(:disabled)');
      }
      if (to) to.focus();
    });
    found.addEventListener('click', function (e) {
      const b = e.target.closest ? e.target.closest('button.found-kanji') : null;
      if (b) pick(b.dataset.kanji, b);
    });
    return root;
  }

  // The kanji chosen from the list or the pad: searched for in the box, and
  // its panel opened in the finder.
  function pick(c, from) {
    searchFor(c);
    openIn(finder.panelPlace, c, from);
  }

  function renderPicker() {
    const groups = new Map();
    for (const c of finder.components) {
      if (!groups.has(c.strokes)) groups.set(c.strokes, []);
      groups.get(c.strokes).push(c);
    }
    const frag = document.createDocumentFragment();
    for (const [n, list] of groups) {
      const group = el('div', 'picker-group');
      group.setAttribute('role', 'group');
      group.setAttribute('aria-label', n + (n === 1 ? ' stroke' : ' strokes'));
      group.appendChild(el('span', 'picker-count', String(n)));
      for (const c of list) {
        const b = el('button', 'component', c.c);
        b.type = 'button';
        b.lang = 'ja';
        b.dataset.component = c.c;
        b.setAttribute('aria-pressed', 'false');
        b.title = c.also.length ? c.c + ' (also ' + c.also.join(' ') + ')' : c.c;
        group.appendChild(b);
      }
      frag.appendChild(group);
    }
    finder.picker.replaceChildren(frag);
  }

  function showNarrowed(n, answer) {
    if (n <= finder.shown) return;
    finder.shown = n;
    if (answer.error) {
      finder.status.textContent = answer.error + '.';
      return;
    }
    const began = performance.now();
    const narrowing = new Set(answer.narrowing || []);
    for (const b of finder.picker.querySelectorAll('button.component')) {
      const c = b.dataset.component;
      const chosen = finder.chosen.indexOf(c) >= 0;
      // Only the buttons that change are touched: less for the browser to restyle.
      const pressed = chosen ? 'true' : 'false';
      if (b.getAttribute('aria-pressed') !== pressed) b.setAttribute('aria-pressed', pressed);
      const off = !chosen && !narrowing.has(c);
      if (b.disabled !== off) b.disabled = off;
    }
    const frag = document.createDocumentFragment();
    for (const k of answer.kanji) {
      const li = el('li');
      const b = el('button', 'found-kanji', k.kanji);
      b.type = 'button';
      b.lang = 'ja';
      b.dataset.kanji = k.kanji;
      const about = (k.meanings || []).join('; ');
      b.title = about;
      b.setAttribute('aria-label', k.kanji + (about ? ', ' + about : '') + ', ' + k.strokes + ' strokes');
      li.appendChild(b);
      frag.appendChild(li);
    }
    finder.found.replaceChildren(frag);
    if (!finder.chosen.length && !finder.strokes.value.trim()) {
      finder.status.textContent = 'Choose the components you see, or give a stroke count.';
    } else if (!answer.total) {
      finder.status.textContent = 'No kanji has all of these.';
    } else {
      finder.status.textContent = (answer.total > answer.kanji.length ? 'The first ' + answer.kanji.length + ' of ' : '') +
          answer.total + (answer.total === 1 ? ' kanji' : ' kanji') + ', by stroke count.';
    }
    // The page's own part: the picker and the list brought up to date.
    performance.measure('zelk-component-render', { start: began, end: performance.now() });
    const mark = 'zelk-component-click-' + n;
    if (performance.getEntriesByName(mark).length) {
      requestAnimationFrame(function () {
        setTimeout(function () {
          performance.measure('zelk-component-to-list', mark);
          performance.clearMarks(mark);
        }, 0);
      });
    }
  }

  function narrow() {
    const n = ++finder.sent;
    const strokes = finder.strokes.value.trim();
    let url = '/api/components?c=' + encodeURIComponent(finder.chosen.join(''));
    if (strokes) url += '&strokes=' + encodeURIComponent(strokes);
    getJson(url).then(function (answer) { showNarrowed(n, answer); })
      .catch(function () { if (n > finder.shown) finder.status.textContent = 'The server does not answer.'; });
  }

  let loading = null;
  finder.ensureLoaded = function () {
    if (!loading) {
      loading = getJson('/api/components').then(function (answer) {
        if (answer.error) {
          finder.status.textContent = 'Finding by components needs KANJIDIC on the server: ' + answer.error + '.';
          return false;
        }
        finder.components = answer.components;
        renderPicker();
        narrow();
        return true;
      }).catch(function () { loading = null; return false; });
      pad.start();
    }
    return loading;
  };

  finder.chooseOnly = function (c) {
    finder.root.open = true;
    finder.ensureLoaded().then(function (ok) {
      if (!ok) return;
      finder.chosen = [c];
      finder.strokes.value = '';
      narrow();
      const b = finder.picker.querySelector('button.component[data-component="' + CSS.escape(c) + '"]');
      finder.root.scrollIntoView({ block: 'start' });
      if (b) b.focus();
    });
  };

  // ---- The drawing pad.

  const pad = { canvas: null, strokes: [], current: null, sent: 0, shown: 0, list: null, note: null,
                limits: { strokes: 64, points: 2048 }, on: false, start: null };
  const kPadSide = 300;
  const kMinStep = 3;  // px between two points kept of one stroke

  function buildPad() {
    const section = el('section', 'finder-pad');
    section.setAttribute('aria-label', 'by drawing');
    const canvas = el('canvas', 'pad');
    canvas.id = 'kanji-pad';
    canvas.width = kPadSide;
    canvas.height = kPadSide;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', 'drawing pad: draw the kanji stroke by stroke');
    section.appendChild(canvas);
    const tools = el('div', 'pad-tools');
    const undo = el('button', '', 'Undo');
    undo.type = 'button';
    undo.id = 'kanji-pad-undo';
    const clear = el('button', '', 'Clear');
    clear.type = 'button';
    clear.id = 'kanji-pad-clear';
    tools.appendChild(undo);
    tools.appendChild(clear);
    section.appendChild(tools);
    const note = el('p', 'pad-note');
    note.setAttribute('aria-live', 'polite');
    section.appendChild(note);
    const list = el('ol', 'candidates');
    list.id = 'kanji-candidates';
    list.setAttribute('aria-label', 'the likeliest kanji, best first');
    section.appendChild(list);
    pad.canvas = canvas;
    pad.list = list;
    pad.note = note;

    canvas.addEventListener('pointerdown', function (e) {
      if (!pad.on || e.button > 0) return;
      e.preventDefault();
      canvas.setPointerCapture(e.pointerId);
      pad.current = [pointOf(e)];
      draw();
    });
    canvas.addEventListener('pointermove', function (e) {
      if (!pad.current) return;
      const p = pointOf(e);
      const last = pad.current[pad.current.length - 1];
      if (Math.hypot(p[0] - last[0], p[1] - last[1]) < kMinStep) return;
      pad.current.push(p);
      draw();
    });
    function end(e) {
      if (!pad.current) return;
      const p = pointOf(e);
      const last = pad.current[pad.current.length - 1];
      if (p[0] !== last[0] || p[1] !== last[1]) pad.current.push(p);
      if (pad.strokes.length < pad.limits.strokes) pad.strokes.push(pad.current);
      pad.current = null;
      draw();
      recognize();
    }
    canvas.addEventListener('pointerup', end);
    canvas.addEventListener('pointercancel', function () { pad.current = null; draw(); });
    undo.addEventListener('click', function () { pad.strokes.pop(); draw(); recognize(); });
    clear.addEventListener('click', function () { pad.strokes = []; draw(); recognize(); });
    list.addEventListener('click', function (e) {
      const b = e.target.closest ? e.target.closest('button.candidate') : null;
      if (b) pick(b.dataset.kanji, b);
    });
    return section;
  }

  // The pointer's place in the pad's own 300 x 300, whatever its size on screen.
  function pointOf(e) {
    const r = pad.canvas.getBoundingClientRect();
    const x = (e.clientX - r.left) * kPadSide / (r.width || kPadSide);
    const y = (e.clientY - r.top) * kPadSide / (r.height || kPadSide);
    return [Math.round(Math.min(kPadSide, Math.max(0, x))), Math.round(Math.min(kPadSide, Math.max(0, y)))];
  }

  function draw() {
    const g = pad.canvas.getContext('2d');
    g.clearRect(0, 0, kPadSide, kPadSide);
    g.strokeStyle = getComputedStyle(pad.canvas).color;
    g.lineWidth = 6;
    g.lineCap = 'round';
    g.lineJoin = 'round';
    const all = pad.current ? pad.strokes.concat([pad.current]) : pad.strokes;
    for (const s of all) {
      g.beginPath();
      g.moveTo(s[0][0], s[0][1]);
      if (s.length === 1) g.lineTo(s[0][0] + 0.1, s[0][1]);
      for (let i = 1; i < s.length; i++) g.lineTo(s[i][0], s[i][1]);
      g.stroke();
    }
  }

  // The strokes in the API's form, thinned (every other point kept, then
  // every third ...) to the points limit and to a request line the server
  // takes (8 KiB).
  const kMaxWire = 7000;
  function wireForm() {
    function form(strokes) {
      return strokes.map(function (s) { return s.map(function (p) { return p[0] + ',' + p[1]; }).join(','); }).join(';');
    }
    let strokes = pad.strokes;
    for (let keep = 2; ; keep++) {
      const total = strokes.reduce(function (n, s) { return n + s.length; }, 0);
      const text = form(strokes);
      if ((total <= pad.limits.points && text.length <= kMaxWire) || keep > 64) return text;
      strokes = pad.strokes.map(function (s) {
        return s.filter(function (p, i) { return i % keep === 0 || i === s.length - 1; });
      });
    }
  }

  function recognize() {
    const n = ++pad.sent;
    if (!pad.strokes.length) {
      pad.shown = n;
      pad.list.replaceChildren();
      return;
    }
    getJson('/api/handwriting?w=' + kPadSide + '&h=' + kPadSide + '&s=' + wireForm())
      .then(function (answer) {
        if (n <= pad.shown) return;
        pad.shown = n;
        if (answer.error) { pad.note.textContent = answer.error + '.'; return; }
        pad.note.textContent = '';
        const frag = document.createDocumentFragment();
        for (const c of answer.candidates) {
          const li = el('li');
          const b = el('button', 'candidate', c.c);
          b.type = 'button';
          b.lang = 'ja';
          b.dataset.kanji = c.c;
          li.appendChild(b);
          frag.appendChild(li);
        }
        pad.list.replaceChildren(frag);
      })
      .catch(function () { if (n > pad.shown) pad.note.textContent = 'The server does not answer.'; });
  }

  pad.start = function () {
    getJson('/api/handwriting').then(function (about) {
      if (about.limits) pad.limits = about.limits;
      pad.on = about.model === true;
      pad.canvas.classList.toggle('off', !pad.on);
      pad.note.textContent = pad.on ? 'Draw the kanji stroke by stroke; the likeliest come after each stroke.'
          : 'Handwriting is off on this server: ' + (about.note || 'no handwriting model') + '.';
    }).catch(function () { pad.note.textContent = 'The server does not answer.'; });
  };

  // ---- Start.

  function start() {
    const header = document.querySelector('header');
    if (!header) return;
    const status = document.getElementById('status');
    header.insertBefore(buildFinder(), status ? status.nextSibling : null);
  }

  window.ZelkKanji = {
    panel: panel,          // the panel element of one kanji (an item of /api/kanji)
    track: track,          // track(section, returnTo, remove): a closer for it, and Escape closes it
    closeFocused: closeFocused,  // Escape: true when a panel was closed
    openIn: openIn,
  };

  start();
})();
