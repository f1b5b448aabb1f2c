// zelk-serve's page: search as you type over /api/search.
//
// Every text of the dictionary goes into the page as text (textContent,
// createTextNode), never as markup. Answers are numbered: one that comes
// after a newer one has been shown is dropped.
//
// History: typing replaces the current history entry; a pause, Enter or
// opening an entry closes it, so that the next change opens a new one.
// Each entry holds the query, the open entry and the scroll position, and
// Back brings all three back. Nothing is searched, and the address does not
// change, while an input method is composing.
//
// Saved words and recent searches live in the browser's localStorage only.
// Another script of the page saves a word with the sentence it came from by
//   document.dispatchEvent(new CustomEvent('zelk:save', {detail: {entry, sentence}}))
// where entry is an entry of /api/search's answer.
'use strict';

(function () {
  const box = document.getElementById('q');
  const kanaLine = document.getElementById('kana');
  const status = document.getElementById('status');
  const results = document.getElementById('results');
  const home = document.getElementById('home');

  const kLimit = 50;
  const kPause = 1000;  // ms without typing that closes a history entry
  const kRecentMost = 30;
  const kRecentKey = 'zelk.recent';
  const kSavedKey = 'zelk.saved';

  let sent = 0;         // number of the newest request
  let shown = 0;        // number of the answer on screen
  let lastRun = null;   // the query of the newest search that ran
  let committed = true; // the current history entry is closed: the next change pushes
  let pauseTimer = 0;
  let composing = false;
  let kanjiAvailable = false;

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // ---- The address and the history.

  function addressOf(q) {
    return q ? '/?q=' + encodeURIComponent(q) : '/';
  }

  function queryOfAddress() {
    return new URLSearchParams(location.search).get('q') || '';
  }

  function currentState() {
    return history.state && typeof history.state === 'object' ? history.state : {};
  }

  function openIndex() {
    const open = results.querySelector('.entry.open');
    return open ? entries().indexOf(open) : null;
  }

  // Where the learner was reading: the scroll, but for the scroll that
  // going to the box makes (the page goes up to it), which is no place read.
  let readingScroll = window.scrollY;
  let boxScrollUntil = 0;
  box.addEventListener('focus', function () { boxScrollUntil = Date.now() + 300; });

  // The state of the entry on screen now.
  function stateNow(q) {
    return { q: q, open: openIndex(), scroll: readingScroll };
  }

  // The current history entry is closed. An empty box never is: what is
  // typed next replaces it (clear, then type dog: Back goes to the word
  // before, not to the empty box).
  function commit() {
    clearTimeout(pauseTimer);
    if (lastRun === '') return;
    if (!committed && lastRun) rememberRecent(lastRun);
    committed = true;
  }

  // A search ran for q: the address follows, replacing the entry while
  // the learner types, a new one after a pause.
  function followInAddress(q) {
    const url = addressOf(q);
    const state = { q: q, open: null, scroll: 0 };
    if (committed && location.pathname + location.search !== url) {
      history.replaceState(stateNow(currentState().q || ''), '');
      history.pushState(state, '', url);
    } else {
      history.replaceState(state, '', url);
    }
    committed = false;
    clearTimeout(pauseTimer);
    pauseTimer = setTimeout(commit, kPause);
  }

  let scrollTimer = 0;
  window.addEventListener('scroll', function () {
    if (Date.now() < boxScrollUntil) return;
    readingScroll = window.scrollY;
    clearTimeout(scrollTimer);
    scrollTimer = setTimeout(function () {
      const s = currentState();
      history.replaceState(Object.assign({}, s, { scroll: readingScroll }), '');
    }, 100);
  });

  // ---- Storage: recent searches and saved words.

  function readList(key) {
    try {
      const v = JSON.parse(localStorage.getItem(key) || '[]');
      return Array.isArray(v) ? v : [];
    } catch (err) {
      return [];
    }
  }

  function writeList(key, list) {
    if (key === kSavedKey) savedKeys = null;
    try { localStorage.setItem(key, JSON.stringify(list)); } catch (err) { /* full or refused */ }
  }

  function rememberRecent(q) {
    if (!q || !q.trim()) return;
    const list = readList(kRecentKey).filter(function (r) { return r !== q; });
    list.unshift(q);
    writeList(kRecentKey, list.slice(0, kRecentMost));
  }

  function savedKey(w) { return w.headword + '\t' + w.reading; }

  // What a learner keeps of an entry, in the columns of zelk-find --tsv:
  // the glosses of a sense joined by "; ", each sense after its number
  // when there are several; the tags each once, P for a common word.
  function savedWord(entry, sentence) {
    const many = entry.senses.length > 1;
    const glosses = entry.senses.map(function (s, i) {
      return (many ? '(' + (i + 1) + ') ' : '') + s.glosses.join('; ');
    }).join('; ');
    const tags = [];
    for (const s of entry.senses) for (const t of s.tags) if (tags.indexOf(t) < 0) tags.push(t);
    if (entry.common) tags.push('P');
    return {
      headword: entry.headword, reading: entry.reading || '', glosses: glosses,
      tags: tags.join(' '), sentence: sentence || '', saved: Date.now(),
    };
  }

  // The keys of the saved words, read once for each answer shown.
  let savedKeys = null;

  function isSaved(entry) {
    if (!savedKeys) savedKeys = new Set(readList(kSavedKey).map(savedKey));
    return savedKeys.has(savedKey({ headword: entry.headword, reading: entry.reading || '' }));
  }

  function setSaved(entry, on, sentence) {
    const word = savedWord(entry, sentence);
    const list = readList(kSavedKey).filter(function (w) { return savedKey(w) !== savedKey(word); });
    if (on) list.unshift(word);
    writeList(kSavedKey, list);
    for (const star of results.querySelectorAll('.star')) {
      if (star.dataset.key === savedKey(word)) showStar(star, on);
    }
    if (home && !home.hidden) showHome();
  }

  document.addEventListener('zelk:save', function (e) {
    if (e.detail && e.detail.entry) setSaved(e.detail.entry, true, e.detail.sentence);
  });

  // ---- Export for flashcards: Anki reads the header lines.

  const kColumns = ['Headword', 'Reading', 'Glosses', 'Tags', 'Sentence'];

  function wordFields(w) { return [w.headword, w.reading, w.glosses, w.tags, w.sentence]; }

  function tsvText(words) {
    const clean = function (s) { return String(s).replace(/[\t\r\n]+/g, ' '); };
    const lines = ['#separator:tab', '#html:false', '#columns:' + kColumns.join('\t')];
    for (const w of words) lines.push(wordFields(w).map(clean).join('\t'));
    return lines.join('\n') + '\n';
  }

  function csvText(words) {
    const quote = function (s) {
      s = String(s).replace(/[\r\n]+/g, ' ');
      return /[",]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
    };
    const lines = ['#separator:comma', '#html:false', '#columns:' + kColumns.join(',')];
    for (const w of words) lines.push(wordFields(w).map(quote).join(','));
    return lines.join('\n') + '\n';
  }

  function download(name, type, text) {
    const url = URL.createObjectURL(new Blob([text], { type: type }));
    const a = el('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  }

  // ---- The home view: what the learner looked up and kept.

  function showHome() {
    if (!home) return;
    const recent = readList(kRecentKey);
    const saved = readList(kSavedKey);
    const recentList = home.querySelector('#recent-list');
    const savedList = home.querySelector('#saved-list');
    recentList.replaceChildren();
    for (const q of recent) {
      const li = el('li');
      const b = el('button', 'recent', q);
      b.type = 'button';
      b.lang = /[\u3040-\u30ff\u3400-\u9fff]/u.test(q) ? 'ja' : 'en';
      b.addEventListener('click', function () { runTyped(q, true); });
      li.appendChild(b);
      recentList.appendChild(li);
    }
    savedList.replaceChildren();
    for (const w of saved) {
      const li = el('li', 'saved-word');
      const word = el('button', 'saved-head', w.headword + (w.reading && w.reading !== w.headword ? ' [' + w.reading + ']' : ''));
      word.type = 'button';
      word.lang = 'ja';
      word.addEventListener('click', function () { runTyped(w.headword, true); });
      li.appendChild(word);
      const g = el('span', 'saved-glosses', w.glosses);
      g.lang = 'en';
      li.appendChild(g);
      if (w.sentence) {
        const s = el('span', 'saved-sentence', w.sentence);
        s.lang = 'ja';
        li.appendChild(s);
      }
      const remove = el('button', 'remove', 'Remove');
      remove.type = 'button';
      remove.setAttribute('aria-label', 'remove ' + w.headword + ' from the saved words');
      remove.addEventListener('click', function () {
        writeList(kSavedKey, readList(kSavedKey).filter(function (o) { return savedKey(o) !== savedKey(w); }));
        showHome();
      });
      li.appendChild(remove);
      savedList.appendChild(li);
    }
    home.querySelector('#recent-none').hidden = recent.length > 0;
    home.querySelector('#saved-none').hidden = saved.length > 0;
    for (const id of ['export-tsv', 'export-csv', 'clear-saved']) home.querySelector('#' + id).disabled = !saved.length;
    home.querySelector('#clear-recent').disabled = !recent.length;
    home.hidden = false;
  }

  function hideHome() { if (home) home.hidden = true; }

  if (home) {
    home.querySelector('#export-tsv').addEventListener('click', function () {
      download('zelk-words.tsv', 'text/tab-separated-values', tsvText(readList(kSavedKey)));
    });
    home.querySelector('#export-csv').addEventListener('click', function () {
      download('zelk-words.csv', 'text/csv', csvText(readList(kSavedKey)));
    });
    home.querySelector('#clear-recent').addEventListener('click', function () {
      writeList(kRecentKey, []);
      showHome();
    });
    home.querySelector('#clear-saved').addEventListener('click', function () {
      writeList(kSavedKey, []);
      showHome();
    });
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

  // The controls inside an entry take turns at its one tab stop (roving):
  // the arrows move between them.
  function roving(e) {
    e.classList.add('rove');
    e.tabIndex = -1;
    return e;
  }

  function kanjiSpans(parent, text) {
    for (const c of Array.from(text)) {
      if (kanjiAvailable && kKanji.test(c)) {
        const k = roving(el('span', 'kanji', c));
        k.setAttribute('role', 'button');
        k.setAttribute('aria-label', 'about the kanji ' + c);
        k.dataset.kanji = c;
        parent.appendChild(k);
      } else {
        parent.appendChild(document.createTextNode(c));
      }
    }
  }

  // The headword, its reading over its kanji; all of the reading marked
  // when the reading matched.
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
        head.appendChild(inHead || inReading ? el('mark', '', r.text) : document.createTextNode(r.text));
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

  // The chain: each step's form and what the word before it is of it.
  function chainNode(chain) {
    const p = el('p', 'chain');
    p.lang = 'ja';
    p.appendChild(document.createTextNode(chain.word));
    const steps = chain.steps || [];
    for (const step of steps) {
      p.appendChild(document.createTextNode(' \u2190 ' + step.form + ' '));
      const label = el('span', 'step', '(' + step.label + ')');
      label.lang = 'en';
      p.appendChild(label);
    }
    if (!steps.length && chain.line) p.textContent = chain.line;
    return p;
  }

  function showStar(star, on) {
    star.setAttribute('aria-pressed', on ? 'true' : 'false');
    star.textContent = on ? '\u2605' : '\u2606';
    star.title = on ? 'saved: press to forget' : 'save this word';
  }

  // The part-of-speech words of a sense, from the answer (pos) or from
  // its tags' meanings; and its codes.
  function posOf(sense, meanings) {
    const codes = [];
    const words = [];
    for (const name of sense.tags) {
      const about = Object.prototype.hasOwnProperty.call(meanings, name) ? meanings[name] : null;
      if (!about || about.kind !== 'pos') continue;
      codes.push(name);
      words.push(about.words || about.meaning);
    }
    let text = sense.pos || words.join(', ');
    if (text) text = text.charAt(0).toUpperCase() + text.slice(1);
    return { text: text, codes: codes.join(', ') };
  }

  // entry: one of answer.entries; meanings: answer.tags, what each tag means.
  function entryNode(entry, meanings, index) {
    const li = el('li', 'entry');
    li.tabIndex = 0;
    li.dataset.index = String(index);
    li.setAttribute('aria-expanded', 'false');
    li.zelkEntry = entry;
    const top = el('div', 'head');
    const heading = el('h2', 'entry-title');
    heading.id = 'entry-' + index;
    li.setAttribute('aria-labelledby', heading.id);
    const hw = headwordNode(entry);
    heading.appendChild(hw.head);
    if (entry.reading && !hw.readingShown) {
      const r = el('span', 'reading');
      r.lang = 'ja';
      if (entry.match.part === 'reading') markedText(r, entry.reading, 0, Array.from(entry.reading).length);
      else r.textContent = entry.reading;
      heading.appendChild(r);
    }
    top.appendChild(heading);
    if (entry.common) {
      const c = el('span', 'common', 'common');
      c.title = 'a common word (marked P in the dictionary)';
      top.appendChild(c);
    }
    if (!entry.kanji) {
      const star = el('button', 'star rove');
      star.type = 'button';
      star.tabIndex = 0;  // the entry's roving stop starts here
      star.dataset.key = savedKey({ headword: entry.headword, reading: entry.reading || '' });
      star.setAttribute('aria-label', 'save ' + entry.headword);
      showStar(star, isSaved(entry));
      star.addEventListener('click', function (e) {
        e.stopPropagation();
        setSaved(entry, star.getAttribute('aria-pressed') !== 'true');
      });
      top.appendChild(star);
    }
    li.appendChild(top);
    if (entry.chain) li.appendChild(chainNode(entry.chain));
    li.appendChild(sensesNode(entry, meanings));
    if (entry.kanji) {
      // The dictionary is KANJIDIC: the entry is the kanji, with all it says.
      li.appendChild(kanjiPanel(entry.kanji));
      li.classList.add('with-kanji');
    }
    return li;
  }

  // The senses in groups of one part of speech, its words written once.
  function sensesNode(entry, meanings) {
    const wrap = el('div', 'sense-groups');
    let list = null;
    let lastPos = null;
    entry.senses.forEach(function (sense, s) {
      const pos = posOf(sense, meanings);
      if (!list || pos.text !== lastPos) {
        lastPos = pos.text;
        if (pos.text) {
          const p = roving(el('p', 'pos', pos.text));
          p.lang = 'en';
          p.dataset.codes = pos.codes;
          p.title = pos.codes;
          wrap.appendChild(p);
        }
        list = el('ol', 'senses');
        list.lang = 'en';
        list.start = s + 1;
        wrap.appendChild(list);
      }
      const item = el('li');
      for (const name of sense.tags) {
        const about = Object.prototype.hasOwnProperty.call(meanings, name) ? meanings[name]
            : { meaning: name, kind: 'usage' };
        if (about.kind === 'pos') continue;
        const tag = roving(el('abbr', 'tag ' + about.kind, name));
        tag.title = about.meaning;
        tag.dataset.meaning = about.meaning;
        item.appendChild(tag);
      }
      sense.glosses.forEach(function (gloss, g) {
        if (g > 0) item.appendChild(document.createTextNode('; '));
        const m = entry.match;
        if (m.part === 'gloss' && m.sense === s && m.gloss === g) markedText(item, gloss, m.start, m.start + m.length);
        else item.appendChild(document.createTextNode(gloss));
      });
      list.appendChild(item);
    });
    return wrap;
  }

  // ---- An open entry: its forms and its kanji.

  function formsTable(word, columns) {
    const section = el('section', 'forms-of');
    const table = el('table', 'forms-table');
    const caption = el('caption');
    const head = el('span', '', word.headword);
    head.lang = 'ja';
    caption.appendChild(head);
    caption.appendChild(document.createTextNode(' (' + word.kind + ')'));
    table.appendChild(caption);
    const thead = el('thead');
    const hr = el('tr');
    hr.appendChild(el('th', '', ''));
    for (const c of columns) {
      const th = el('th', '', c);
      th.scope = 'col';
      hr.appendChild(th);
    }
    thead.appendChild(hr);
    table.appendChild(thead);
    const body = el('tbody');
    for (const row of word.rows) {
      const tr = el('tr');
      const th = el('th', '', row.name);
      th.scope = 'row';
      tr.appendChild(th);
      for (const cell of row.cells) {
        const td = el('td');
        if (cell) {
          const f = el('span', 'form', cell.form);
          f.lang = 'ja';
          td.appendChild(f);
          if (cell.reading && cell.reading !== cell.form) {
            const r = el('span', 'form-reading', cell.reading);
            r.lang = 'ja';
            td.appendChild(r);
          }
        } else {
          td.textContent = '\u2013';
          td.setAttribute('aria-label', 'none');
        }
        tr.appendChild(td);
      }
      body.appendChild(tr);
    }
    table.appendChild(body);
    section.appendChild(table);
    return section;
  }

  function loadForms(li) {
    const entry = li.zelkEntry;
    if (!entry || !entry.inflects) return;
    const more = li.querySelector('.more');
    const forms = el('section', 'forms');
    forms.appendChild(el('h3', '', 'Forms'));
    more.appendChild(forms);
    let url = '/api/forms?q=' + encodeURIComponent(entry.headword);
    if (entry.reading) url += '&r=' + encodeURIComponent(entry.reading);
    fetch(url).then(function (r) { return r.json(); }).then(function (answer) {
      if (!li.classList.contains('open')) return;
      for (const word of answer.forms || []) forms.appendChild(formsTable(word, answer.columns));
      if (!(answer.forms || []).length) forms.remove();
      scrollAgain();
    }).catch(function () { forms.remove(); });
  }

  function loadKanjiOf(li) {
    const entry = li.zelkEntry;
    if (!kanjiAvailable || !entry || entry.kanji) return;
    if (!Array.from(entry.headword).some(function (c) { return kKanji.test(c); })) return;
    fetch('/api/kanji?c=' + encodeURIComponent(entry.headword))
      .then(function (r) { return r.json(); })
      .then(function (answer) {
        if (!li.classList.contains('open')) return;
        const more = li.querySelector('.more');
        for (const info of answer.kanji || []) more.appendChild(kanjiPanel(info));
        scrollAgain();
      })
      .catch(function () {});
  }

  function openEntry(li, fromHistory) {
    if (!li || li.classList.contains('open') || li.zelkEntry.kanji) return;
    for (const other of results.querySelectorAll('.entry.open')) closeEntry(other, true);
    li.classList.add('open');
    li.setAttribute('aria-expanded', 'true');
    li.appendChild(el('div', 'more'));
    loadForms(li);
    loadKanjiOf(li);
    if (!fromHistory) {
      // Opening an entry is a step of its own: Back closes it again.
      commit();
      history.replaceState(Object.assign({}, currentState(), { scroll: window.scrollY }), '');
      history.pushState({ q: box.value, open: entries().indexOf(li), scroll: window.scrollY }, '',
                        addressOf(box.value));
    }
  }

  function closeEntry(li, quietly) {
    if (!li) return;
    const more = li.querySelector('.more');
    if (more) more.remove();
    li.classList.remove('open');
    li.setAttribute('aria-expanded', 'false');
    if (!quietly) history.replaceState(Object.assign({}, currentState(), { open: null }), '');
  }

  // ---- Searching.

  function showAnswer(n, answer, keyMark, after) {
    if (n <= shown) return;  // a newer answer is on screen already
    shown = n;
    savedKeys = null;  // another tab may have saved words since
    hideHome();
    kanjiAvailable = answer.kanji === true;
    kanaLine.textContent = answer.kana && answer.kana !== answer.query ? 'as kana: ' + answer.kana : '';
    const list = document.createDocumentFragment();
    answer.entries.forEach(function (entry, i) { list.appendChild(entryNode(entry, answer.tags || {}, i)); });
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
    if (after) after();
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

  function showEmpty(n, after) {
    if (n <= shown) return;
    shown = n;
    results.replaceChildren();
    kanaLine.textContent = '';
    status.textContent = 'Type a word: English, Japanese, or romaji such as neko.';
    showHome();
    if (after) after();
  }

  function search(q, keyMark, after) {
    const n = ++sent;
    lastRun = q;
    if (!q.trim()) { showEmpty(n, after); return; }
    fetch('/api/search?q=' + encodeURIComponent(q) + '&limit=' + kLimit, { headers: { Accept: 'application/json' } })
      .then(function (r) { return r.json(); })
      .then(function (answer) {
        if (answer.error) {
          if (n > shown) { shown = n; results.replaceChildren(); status.textContent = answer.error + '.'; }
          return;
        }
        showAnswer(n, answer, keyMark, after);
      })
      .catch(function () {
        if (n > shown) { shown = n; status.textContent = 'The server does not answer.'; }
      });
  }

  // The box changed and no composition is open: search, and the address follows.
  function queryChanged(keyMark) {
    const q = box.value;
    if (q === lastRun) return;
    followInAddress(q);
    search(q, keyMark);
  }

  // A word chosen from the home view or set by a key: searched at once, a
  // history entry of its own.
  function runTyped(q, focusBox) {
    commit();
    box.value = q;
    queryChanged();
    commit();
    if (focusBox) box.focus();
  }

  box.addEventListener('compositionstart', function () { composing = true; });
  box.addEventListener('compositionend', function () {
    composing = false;
    queryChanged();
  });

  box.addEventListener('input', function (e) {
    if (composing || e.isComposing) return;
    const keyMark = 'zelk-key-' + (sent + 1);
    try { performance.mark(keyMark, { startTime: e.timeStamp }); } catch (err) { performance.mark(keyMark); }
    queryChanged(keyMark);
  });

  window.addEventListener('popstate', function (e) {
    const state = e.state && typeof e.state === 'object' ? e.state : { q: queryOfAddress() };
    const q = typeof state.q === 'string' ? state.q : queryOfAddress();
    box.value = q;
    committed = true;
    clearTimeout(pauseTimer);
    restore(q, state);
  });

  // The query, the open entry and the scroll of a history entry. The open
  // entry's forms and kanji come later and make the page taller: the scroll
  // is taken again as each arrives.
  let pendingScroll = null;

  function restore(q, state) {
    search(q, undefined, function () {
      const list = entries();
      const y = state.scroll || 0;
      pendingScroll = { y: y, until: Date.now() + 3000 };
      if (typeof state.open === 'number' && list[state.open]) openEntry(list[state.open], true);
      window.scrollTo(0, y);
    });
  }

  function scrollAgain() {
    if (pendingScroll && Date.now() < pendingScroll.until) {
      window.scrollTo(0, pendingScroll.y);
      readingScroll = window.scrollY;
    }
  }

  window.addEventListener('keydown', function () { pendingScroll = null; }, true);
  window.addEventListener('wheel', function () { pendingScroll = null; }, { passive: true });

  // ---- Keys.

  function entries() { return Array.from(results.querySelectorAll(':scope > .entry')); }

  function roveTo(entry, control) {
    for (const c of entry.querySelectorAll('.rove')) c.tabIndex = c === control ? 0 : -1;
    control.focus();
  }

  function clearSearch() {
    commit();
    box.value = '';
    queryChanged();
    box.focus();
  }

  document.addEventListener('keydown', function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey || e.isComposing || composing) return;
    const active = document.activeElement;
    // Keys typed into another field (the text to read, a stroke count) are
    // that field's own: "/" is a character there, the arrows move its caret,
    // and Escape closes no more than a kanji's panel the field is in.
    if (active && active !== box && active.matches &&
        active.matches('input, textarea, select, [contenteditable]:not([contenteditable="false"])')) {
      if (e.key === 'Escape' && window.ZelkKanji) window.ZelkKanji.closeFocused(active);
      return;
    }
    const entry = active && active.closest ? active.closest('#results > .entry') : null;
    if (e.key === '/' && active !== box) {
      e.preventDefault();
      box.focus();
      box.select();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      // The innermost open thing: a kanji's panel, then an entry, then the search.
      if (window.ZelkKanji && window.ZelkKanji.closeFocused(active)) return;
      const scope = entry || results.querySelector('.entry.open');
      const panel = scope ? scope.querySelector(':scope > .kanji-info') : null;
      if (panel && !scope.zelkEntry.kanji) {
        const close = panel.querySelector('.kanji-close');
        if (close) close.click(); else panel.remove();
        scope.classList.remove('with-kanji');
        if (!scope.contains(document.activeElement)) scope.focus();
        return;
      }
      if (scope && scope.classList.contains('open')) {
        closeEntry(scope);
        scope.focus();
        return;
      }
      clearSearch();
    } else if (e.key === 'Enter' && active === box) {
      commit();
    } else if (e.key === 'Enter' && active && active.classList && active.classList.contains('kanji')) {
      e.preventDefault();
      openKanji(active);
    } else if (e.key === 'Enter' && entry && active === entry) {
      e.preventDefault();
      if (entry.classList.contains('open')) closeEntry(entry);
      else openEntry(entry);
    } else if ((e.key === 'ArrowRight' || e.key === 'ArrowLeft') && entry && active !== box) {
      const controls = Array.from(entry.querySelectorAll('.rove'));
      if (!controls.length) return;
      e.preventDefault();
      let i = controls.indexOf(active);
      if (e.key === 'ArrowRight') i = i < 0 ? 0 : Math.min(i + 1, controls.length - 1);
      else i = i <= 0 ? -1 : i - 1;
      if (i < 0) { entry.focus(); return; }
      roveTo(entry, controls[i]);
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      if (active && active.closest && active.closest('#home')) return;
      const list = entries();
      if (!list.length) return;
      let i = entry ? list.indexOf(entry) : -1;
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

  // ---- Start: the word in the address, if any, with what its history entry held.

  const start = queryOfAddress();
  const startState = currentState();
  history.replaceState({ q: start, open: typeof startState.open === 'number' ? startState.open : null,
                         scroll: startState.scroll || 0 }, '');
  box.value = start;
  restore(start, currentState());
  box.focus();
})();
