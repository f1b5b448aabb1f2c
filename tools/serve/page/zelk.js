// zelk-serve's page: search as you type over /api/search.
//
// Every text of the dictionary goes into the page as text (textContent,
// createTextNode), never as markup. Answers are numbered: one that comes
// after a newer one has been shown is dropped. The query lives in the
// address: a pause, Enter or Escape closes a history entry, and the
// keystrokes in between replace it, so Back returns to the word before.
'use strict';

(function () {
  const box = document.getElementById('q');
  const kanaLine = document.getElementById('kana');
  const status = document.getElementById('status');
  const results = document.getElementById('results');

  const kLimit = 50;
  const kPause = 1000;  // ms without typing that closes a history entry

  let sent = 0;        // number of the newest request
  let shown = 0;       // number of the answer on screen
  let pushNext = true; // the next query change opens a new history entry
  let pauseTimer = 0;

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function addressOf(q) {
    return q ? '/?q=' + encodeURIComponent(q) : '/';
  }

  function queryOfAddress() {
    return new URLSearchParams(location.search).get('q') || '';
  }

  function rememberInAddress(q) {
    if (!q) { pushNext = true; return; }
    const url = addressOf(q);
    if (location.pathname + location.search === url) return;
    if (pushNext) history.pushState({ q: q }, '', url);
    else history.replaceState({ q: q }, '', url);
    pushNext = false;
    clearTimeout(pauseTimer);
    pauseTimer = setTimeout(function () { pushNext = true; }, kPause);
  }

  // ---- Readings over the kanji.

  const kKana = /^[\u3040-\u309f\u30a0-\u30ff\uff66-\uff9f]$/u;
  // Ideographs only: 々, 〆 and ヶ are marks that KANJIDIC does not hold.
  const kKanji = /^[\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff]$/u;

  function isKana(c) { return kKana.test(c); }

  function toHiragana(s) {
    return s.replace(/[\u30a1-\u30f6]/gu, function (c) {
      return String.fromCharCode(c.charCodeAt(0) - 0x60);
    });
  }

  // The headword in runs, kana and other, each with the part of the reading
  // it takes: the kana runs are matched in the reading, the others take what
  // lies between. Null when they cannot be matched.
  function rubyRuns(headword, reading) {
    const chars = Array.from(headword);
    const runs = [];
    for (const c of chars) {
      const kana = isKana(c);
      const last = runs[runs.length - 1];
      if (last && last.kana === kana) last.text += c;
      else runs.push({ kana: kana, text: c });
    }
    if (!runs.some(function (r) { return !r.kana; })) return null;
    const target = toHiragana(reading);
    let pattern = '^';
    for (const r of runs) {
      // Kana are no special characters of a pattern; the others become a group.
      pattern += r.kana ? toHiragana(r.text) : '(.+?)';
    }
    const m = new RegExp(pattern + '$', 'u').exec(target);
    if (!m) return [{ kana: false, text: headword, rt: reading }];
    let group = 1;
    const readingChars = Array.from(reading);
    let at = 0;
    const out = [];
    for (const r of runs) {
      if (r.kana) {
        out.push({ kana: true, text: r.text });
        at += Array.from(r.text).length;
      } else {
        const len = Array.from(m[group++]).length;
        out.push({ kana: false, text: r.text, rt: readingChars.slice(at, at + len).join('') });
        at += len;
      }
    }
    return out;
  }

  // The text with characters from to to (code points) marked.
  function markedText(parent, text, from, to) {
    const chars = Array.from(text);
    if (from === undefined || from >= chars.length || to <= from) {
      parent.appendChild(document.createTextNode(text));
      return;
    }
    parent.appendChild(document.createTextNode(chars.slice(0, from).join('')));
    parent.appendChild(el('mark', '', chars.slice(from, to).join('')));
    parent.appendChild(document.createTextNode(chars.slice(to).join('')));
  }

  function kanjiSpans(parent, text) {
    for (const c of Array.from(text)) {
      if (kanjiAvailable && kKanji.test(c)) {
        const k = el('span', 'kanji', c);
        k.tabIndex = 0;
        k.setAttribute('role', 'button');
        k.setAttribute('aria-label', 'about the kanji ' + c);
        k.dataset.kanji = c;
        parent.appendChild(k);
      } else {
        parent.appendChild(document.createTextNode(c));
      }
    }
  }

  function headwordNode(entry) {
    const head = el('span', 'headword');
    head.lang = 'ja';
    const m = entry.match;
    const inHead = m.part === 'headword';
    const inReading = m.part === 'reading';
    const runs = entry.reading ? rubyRuns(entry.headword, entry.reading) : null;
    if (!runs) {
      // Kana alone, or no reading: the headword itself.
      const h = inHead ? el('mark') : head;
      kanjiSpans(h, entry.headword);
      if (h !== head) head.appendChild(h);
      return { head: head, readingShown: false };
    }
    for (const r of runs) {
      if (r.kana) {
        head.appendChild(inHead ? el('mark', '', r.text) : document.createTextNode(r.text));
        continue;
      }
      const ruby = el('ruby');
      const base = inHead ? el('mark') : ruby;
      kanjiSpans(base, r.text);
      if (base !== ruby) ruby.appendChild(base);
      const rt = el('rt');
      if (inReading) rt.appendChild(el('mark', '', r.rt));
      else rt.textContent = r.rt;
      ruby.appendChild(rt);
      head.appendChild(ruby);
    }
    return { head: head, readingShown: true };
  }

  // entry: one of answer.entries; meanings: answer.tags, what each tag means.
  function entryNode(entry, meanings) {
    const li = el('li', 'entry');
    li.tabIndex = 0;
    const top = el('div', 'head');
    const hw = headwordNode(entry);
    top.appendChild(hw.head);
    if (entry.reading && !hw.readingShown) {
      const r = el('span', 'reading');
      r.lang = 'ja';
      if (entry.match.part === 'reading') markedText(r, entry.reading, entry.match.start, entry.match.start + entry.match.length);
      else r.textContent = entry.reading;
      top.appendChild(r);
    }
    if (entry.common) {
      const c = el('span', 'common', 'common');
      c.title = 'a common word (marked P in the dictionary)';
      top.appendChild(c);
    }
    li.appendChild(top);
    if (entry.chain) {
      const chain = el('p', 'chain');
      chain.lang = 'ja';
      chain.textContent = entry.chain.word + ' \u2190 ' + entry.chain.text + ' of ' + entry.chain.form;
      li.appendChild(chain);
    }
    const senses = el('ol', 'senses');
    entry.senses.forEach(function (sense, s) {
      const item = el('li');
      if (sense.tags.length) {
        const tags = el('span', 'tags');
        for (const name of sense.tags) {
          const about = Object.prototype.hasOwnProperty.call(meanings, name) ? meanings[name]
              : { meaning: name, kind: 'usage' };
          const tag = el('abbr', 'tag ' + about.kind, name);
          tag.title = about.meaning;
          tag.dataset.meaning = about.meaning;
          tag.tabIndex = 0;
          tags.appendChild(tag);
        }
        item.appendChild(tags);
      }
      sense.glosses.forEach(function (gloss, g) {
        if (g > 0) item.appendChild(document.createTextNode('; '));
        const m = entry.match;
        if (m.part === 'gloss' && m.sense === s && m.gloss === g) markedText(item, gloss, m.start, m.start + m.length);
        else item.appendChild(document.createTextNode(gloss));
      });
      senses.appendChild(item);
    });
    li.appendChild(senses);
    if (entry.kanji) {
      // The dictionary is KANJIDIC: the entry is the kanji, with all it says.
      li.appendChild(kanjiPanel(entry.kanji));
      li.classList.add('with-kanji');
    }
    return li;
  }

  // ---- Searching.

  function showAnswer(n, answer, keyMark) {
    if (n <= shown) return;  // a newer answer is on screen already
    shown = n;
    kanjiAvailable = answer.kanji === true;
    kanaLine.textContent = answer.kana && answer.kana !== answer.query ? 'as kana: ' + answer.kana : '';
    const list = document.createDocumentFragment();
    for (const entry of answer.entries) list.appendChild(entryNode(entry, answer.tags || {}));
    results.replaceChildren(list);
    if (!answer.entries.length) {
      document.dispatchEvent(new CustomEvent('zelk:nothing-found', { detail: { query: answer.query } }));
      status.textContent = answer.note ? 'Nothing found: ' + answer.note + '.' : 'Nothing found for \u201c' + answer.query + '\u201d.';
    } else {
      const count = answer.total > answer.entries.length ? 'The first ' + answer.entries.length + ' of ' + answer.total + ' entries'
          : answer.total + (answer.total === 1 ? ' entry' : ' entries');
      status.textContent = count +
          (answer.prefix_only ? ', words beginning with \u201c' + answer.query + '\u201d' : '') + '.';
    }
    if (keyMark) {
      // After the frame that shows the answer: keystroke to paint.
      requestAnimationFrame(function () {
        setTimeout(function () {
          performance.measure('zelk-keystroke-to-paint', keyMark);
          performance.clearMarks(keyMark);
        }, 0);
      });
    }
  }

  function showEmpty(n) {
    if (n <= shown) return;
    shown = n;
    results.replaceChildren();
    kanaLine.textContent = '';
    status.textContent = 'Type a word: English, Japanese, or romaji such as neko.';
  }

  function search(q, keyMark) {
    const n = ++sent;
    if (!q.trim()) { showEmpty(n); return; }
    fetch('/api/search?q=' + encodeURIComponent(q) + '&limit=' + kLimit, { headers: { Accept: 'application/json' } })
      .then(function (r) { return r.json(); })
      .then(function (answer) {
        if (answer.error) {
          if (n > shown) { shown = n; results.replaceChildren(); status.textContent = answer.error + '.'; }
          return;
        }
        showAnswer(n, answer, keyMark);
      })
      .catch(function () {
        if (n > shown) { shown = n; status.textContent = 'The server does not answer.'; }
      });
  }

  box.addEventListener('input', function (e) {
    const keyMark = 'zelk-key-' + (sent + 1);
    try { performance.mark(keyMark, { startTime: e.timeStamp }); } catch (err) { performance.mark(keyMark); }
    rememberInAddress(box.value);
    search(box.value, keyMark);
  });

  window.addEventListener('popstate', function () {
    box.value = queryOfAddress();
    pushNext = true;
    search(box.value);
  });

  // ---- Keys.

  function entries() { return Array.from(results.children); }

  document.addEventListener('keydown', function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    const active = document.activeElement;
    if (e.key === '/' && active !== box) {
      e.preventDefault();
      box.focus();
      box.select();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      if (window.ZelkKanji && window.ZelkKanji.closeFocused(active)) return;
      box.value = '';
      pushNext = true;
      box.focus();
      search('');
    } else if (e.key === 'Enter' && active === box) {
      pushNext = true;
    } else if (e.key === 'Enter' && active && active.classList && active.classList.contains('kanji')) {
      e.preventDefault();
      openKanji(active);
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      const list = entries();
      if (!list.length) return;
      const current = active && active.closest ? active.closest('.entry') : null;
      let i = current ? list.indexOf(current) : -1;
      if (e.key === 'ArrowDown') {
        if (i + 1 >= list.length) return;
        i += 1;
      } else {
        if (i < 0) return;
        i -= 1;
      }
      e.preventDefault();
      if (i < 0) { box.focus(); return; }
      list[i].focus();
      list[i].scrollIntoView({ block: 'nearest' });
    }
  });

  // ---- Kanji information (when the server has KANJIDIC).

  let kanjiAvailable = false;

  // The panel itself is kanji.js's (window.ZelkKanji).
  function kanjiPanel(info) {
    let closer = null;
    const panel = window.ZelkKanji.panel(info, function () { closer(); });
    closer = window.ZelkKanji.track(panel, null, function () {
      const entry = panel.closest('.entry');
      panel.remove();
      if (entry) { entry.classList.remove('with-kanji'); entry.focus(); }
    });
    return panel;
  }

  function openKanji(span) {
    const entry = span.closest('.entry');
    window.ZelkKanji.openIn(entry, span.dataset.kanji, span, function (opened) {
      entry.classList.toggle('with-kanji', opened);
    });
  }

  results.addEventListener('click', function (e) {
    const span = e.target.closest ? e.target.closest('.kanji') : null;
    if (span) openKanji(span);
  });

  // ---- Start: the word in the address, if any.

  const start = queryOfAddress();
  if (start) {
    box.value = start;
    search(start);
  }
  box.focus();
})();
