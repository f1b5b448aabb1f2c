// zelk-serve's reading pane: a text read word by word over /api/text.
//
// The text is shown with readings over its kanji; every word is a button.
// Hovering, clicking or Enter shows the word's entry beside it (its senses,
// the chain of its inflection, the other entries for the span); the arrow
// keys move from word to word, Escape closes the entry. A text longer than
// one request takes is sent in parts of whole lines (a long line is cut
// after a full stop, a comma or a space where it can be). Every text of
// the dictionary goes into the page as text (textContent), never as markup.
// The text lives in the address as ?text=; a search with no match of its
// own ("zelk:nothing-found", from zelk.js) is read here as text.
'use strict';

(function () {
  const box = document.getElementById('text');
  const out = document.getElementById('reading');
  const note = document.getElementById('reading-status');
  const pane = document.getElementById('reader');
  if (!box || !out) return;

  const kPart = 700;  // characters of one request at most (the server takes 800)
  let sent = 0;
  let shown = 0;
  let openWord = null;

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // The text's lines cut into sentences, each after its closing mark
  // (。！？ and the like), a line longer than kPart characters further after
  // a comma or a space where it can be. The reader finds no word across
  // such a mark, so each sentence is read on its own, and one already read
  // is neither asked for nor built again.
  function sentencesOf(line) {
    const result = [];
    let chars = Array.from(line);
    while (chars.length) {
      let cut = chars.length;
      for (let i = 0; i < chars.length; ++i) {
        if ('。．！？!?'.includes(chars[i])) {
          while (i + 1 < chars.length && '。．！？!?」』）)'.includes(chars[i + 1])) ++i;
          cut = i + 1;
          break;
        }
      }
      if (cut > kPart) {
        cut = kPart;
        for (let i = kPart; i > kPart / 2; --i) {
          if ('、，, '.includes(chars[i - 1])) { cut = i; break; }
        }
      }
      result.push(chars.slice(0, cut).join(''));
      chars = chars.slice(cut);
    }
    return result;
  }

  // Sentences to ask for, in requests of at most kPart characters, one
  // sentence a line of the request.
  function requests(sentences) {
    const result = [];
    let current = [];
    let size = 0;
    for (const s of sentences) {
      const length = Array.from(s).length + 1;
      if (current.length && size + length > kPart) {
        result.push(current);
        current = [];
        size = 0;
      }
      current.push(s);
      size += length;
    }
    if (current.length) result.push(current);
    return result;
  }

  // The words of each sentence read so far, with the tag meanings of its
  // answer; dropped whole when it grows past kRemembered sentences.
  const kRemembered = 2000;
  let readings = new Map();

  function remembered(sentence, reading) {
    if (readings.size >= kRemembered) readings = new Map();
    readings.set(sentence, reading);
  }

  // A word's surface with <ruby> over the parts that have a reading.
  function surfaceNode(word) {
    const span = el('span', 'surface');
    const chars = Array.from(word.surface);
    let at = 0;
    for (const r of word.ruby) {
      if (r.start > at) span.appendChild(document.createTextNode(chars.slice(at, r.start).join('')));
      const ruby = el('ruby', '', chars.slice(r.start, r.start + r.length).join(''));
      ruby.appendChild(el('rt', '', r.reading));
      span.appendChild(ruby);
      at = r.start + r.length;
    }
    if (at < chars.length) span.appendChild(document.createTextNode(chars.slice(at).join('')));
    return span;
  }

  function firstGlosses(entry) {
    const glosses = [];
    for (const s of entry.senses) glosses.push(s.glosses.join('; '));
    return glosses;
  }

  function entryCard(word, tags, sentence) {
    const card = el('section', 'word-entry');
    card.setAttribute('role', 'dialog');
    card.setAttribute('aria-label', 'the entry of ' + word.surface);
    const main = word.entries[0];
    const head = el('p', 'we-head');
    head.lang = 'ja';
    const headword = main ? main.headword : word.surface;
    const reading = main && main.reading ? main.reading : word.reading;
    head.appendChild(el('span', 'we-headword', headword));
    // A word of kana is its own reading: said once.
    if (reading && reading !== headword) head.appendChild(el('span', 'we-reading', reading));
    card.appendChild(head);
    if (main) {
      // Saved with the sentence it was met in, for the flashcards' export.
      const save = el('button', 'we-save', '\u2606 Save with this sentence');
      save.type = 'button';
      save.setAttribute('aria-pressed', 'false');
      save.addEventListener('click', function () {
        document.dispatchEvent(new CustomEvent('zelk:save', { detail: { entry: main, sentence: sentence.trim() } }));
        save.textContent = '\u2605 Saved';
        save.setAttribute('aria-pressed', 'true');
      });
      card.appendChild(save);
    }
    if (word.chain) {
      const chain = el('p', 'chain', word.chain.line || word.surface + ' \u2190 ' + word.form + ' (' + word.chain.text + ')');
      chain.lang = 'ja';
      card.appendChild(chain);
    }
    if (!main) {
      card.appendChild(el('p', 'we-none', word.kind === 'number' ? 'a number, read ' + word.reading : 'no entry'));
      return card;
    }
    const senses = el('ol', 'senses');
    for (const s of main.senses) {
      const li = el('li');
      if (s.tags.length) {
        const t = el('span', 'tags');
        for (const name of s.tags) {
          const about = Object.prototype.hasOwnProperty.call(tags, name) ? tags[name] : { meaning: name, kind: 'usage' };
          const tag = el('abbr', 'tag ' + about.kind, name);
          tag.title = about.meaning;
          t.appendChild(tag);
        }
        li.appendChild(t);
      }
      li.appendChild(document.createTextNode(s.glosses.join('; ')));
      senses.appendChild(li);
    }
    card.appendChild(senses);
    if (word.entries.length > 1) {
      card.appendChild(el('p', 'we-others-title', 'Other entries'));
      const others = el('ul', 'we-others');
      for (const e of word.entries.slice(1)) {
        const li = el('li');
        const hw = el('span', 'we-other-head', e.headword + (e.reading ? ' [' + e.reading + ']' : ''));
        hw.lang = 'ja';
        li.appendChild(hw);
        li.appendChild(document.createTextNode(' ' + firstGlosses(e).join(' / ')));
        others.appendChild(li);
      }
      card.appendChild(others);
    }
    return card;
  }

  function closeEntry() {
    if (!openWord) return;
    const card = openWord.parentNode.querySelector('.word-entry');
    if (card) card.remove();
    openWord.setAttribute('aria-expanded', 'false');
    openWord = null;
  }

  function openEntry(button) {
    if (openWord === button) return;
    closeEntry();
    const holder = button.closest('.reading-sentence');
    const card = entryCard(button.zelkWord, button.zelkTags, holder ? holder.zelkSentence : '');
    button.parentNode.appendChild(card);
    keepInView(card);
    button.setAttribute('aria-expanded', 'true');
    openWord = button;
  }

  // A card under a word near the right edge moves left as far as it passes
  // the edge (never past the reading's own left edge), so that the page does
  // not scroll sideways and the card is read whole.
  function keepInView(card) {
    const margin = 8;
    const right = card.getBoundingClientRect().right;
    const edge = document.documentElement.clientWidth - margin;
    if (right <= edge) return;
    const room = card.getBoundingClientRect().left - out.getBoundingClientRect().left;
    card.style.left = -Math.min(right - edge, Math.max(room, 0)) + 'px';
  }

  // A span of punctuation, symbols or spaces only: shown as the text it is,
  // neither a word to open nor one to count.
  function isPunctuation(word) {
    return !word.entries.length && /^[\p{P}\p{S}\p{Z}\s]+$/u.test(word.surface);
  }

  // Text after a word: closing punctuation never begins a line, so it is
  // kept with the word before it.
  function pushText(nodes, text) {
    const node = document.createTextNode(text);
    const last = nodes[nodes.length - 1];
    if (last && last.className === 'word-holder' && /^[、。，．！？）」』】〕…]/u.test(text)) {
      const keep = el('span', 'no-break');
      keep.append(last, node);
      nodes[nodes.length - 1] = keep;
    } else {
      nodes.push(node);
    }
  }

  // One sentence as nodes: its words, and the text between them as it was.
  function sentenceNodes(text, reading) {
    const nodes = [];
    const chars = Array.from(text);
    let at = 0;
    for (const w of reading.words) {
      if (w.start > at) pushText(nodes, chars.slice(at, w.start).join(''));
      at = w.start + w.length;
      if (isPunctuation(w)) {
        pushText(nodes, w.surface);
        continue;
      }
      const holder = el('span', 'word-holder');
      const b = el('button', 'word ' + w.kind + (w.entries.length ? '' : ' none'));
      b.type = 'button';
      b.appendChild(surfaceNode(w));
      b.setAttribute('aria-expanded', 'false');
      b.setAttribute('aria-label', w.surface + (w.reading && w.reading !== w.surface ? ' (' + w.reading + ')' : ''));
      b.zelkWord = w;
      b.zelkTags = reading.tags;
      holder.appendChild(b);
      nodes.push(holder);
    }
    if (at < chars.length) pushText(nodes, chars.slice(at).join(''));
    return nodes;
  }

  // A sentence as one span of the line, which knows its text.
  function sentenceSpan(text, reading) {
    const span = el('span', 'reading-sentence');
    for (const node of sentenceNodes(text, reading)) span.appendChild(node);
    span.zelkSentence = text;
    return span;
  }

  // Makes line p hold these sentences, keeping in place each span whose
  // sentence is the same: the browser then lays out and paints only what
  // changed, where a line built anew costs it every ruby of the text again.
  // A sentence typed into, added or taken away is one span replaced, added
  // or removed.
  function fitLine(p, sentences, known) {
    let cur = p.firstChild;
    for (const s of sentences) {
      if (cur && cur.zelkSentence === s) {
        cur = cur.nextSibling;
        continue;
      }
      if (cur && cur.nextSibling && cur.nextSibling.zelkSentence === s) {
        const gone = cur;
        cur = cur.nextSibling.nextSibling;
        gone.remove();
        continue;
      }
      p.insertBefore(sentenceSpan(s, known.get(s)), cur);
    }
    while (cur) {
      const next = cur.nextSibling;
      cur.remove();
      cur = next;
    }
  }

  function show(n, lines, known, keyMark) {
    if (n <= shown) return;
    shown = n;
    if (keyMark) performance.measure('zelk-text-keystroke-to-answer', keyMark);
    closeEntry();
    let words = 0, found = 0;
    lines.forEach(function (sentences, i) {
      let p = out.children[i];
      if (!p) {
        p = el('p', 'reading-line');
        p.lang = 'ja';
        out.appendChild(p);
      }
      fitLine(p, sentences, known);
      for (const s of sentences) {
        for (const w of known.get(s).words) {
          if (isPunctuation(w)) continue;
          words += 1;
          if (w.entries.length) found += 1;
        }
      }
    });
    while (out.children.length > lines.length) out.lastElementChild.remove();
    note.textContent = words ? found + ' of ' + words + ' words found in the dictionary.' : '';
    if (keyMark) {
      performance.measure('zelk-text-keystroke-to-built', keyMark);
      requestAnimationFrame(function () {
        setTimeout(function () {
          performance.measure('zelk-text-keystroke-to-paint', keyMark);
          performance.clearMarks(keyMark);
        }, 0);
      });
    }
  }

  function read(text, keyMark) {
    const n = ++sent;
    if (!text.trim()) {
      shown = n;
      closeEntry();
      out.replaceChildren();
      note.textContent = '';
      return;
    }
    const lines = text.split('\n').map(function (line) { return sentencesOf(line.replace(/\r$/, '')); });
    // The readings of this text's sentences, kept here too, so that the
    // memory's dropping its sentences meanwhile loses none of them.
    const known = new Map();
    const missing = [];
    for (const sentences of lines) {
      for (const s of sentences) {
        if (known.has(s)) continue;
        const reading = readings.get(s);
        known.set(s, reading);
        if (!reading) missing.push(s);
      }
    }
    Promise.all(requests(missing).map(function (part) {
      return fetch('/api/text?t=' + encodeURIComponent(part.join('\n')), { headers: { Accept: 'application/json' } })
        .then(function (r) { return r.json(); })
        .then(function (a) {
          if (a.error) return a;
          part.forEach(function (s, i) {
            const line = a.lines[i];
            const reading = { words: line ? line.words : [], tags: a.tags || {} };
            known.set(s, reading);
            remembered(s, reading);
          });
          return a;
        });
    })).then(function (answers) {
      const refused = answers.find(function (a) { return a.error; });
      if (refused) {
        if (n > shown) {
          shown = n;
          closeEntry();
          out.replaceChildren();
          note.textContent = refused.error + '.';
        }
        return;
      }
      show(n, lines, known, keyMark);
    }).catch(function () {
      if (n > shown) { shown = n; note.textContent = 'The server does not answer.'; }
    });
  }

  // The text goes into the address once typing pauses: a new address at
  // every key costs the browser a frame's time and more with a long text.
  const kAddressPause = 300;  // ms
  let addressTimer = 0;

  function remember(text) {
    clearTimeout(addressTimer);
    addressTimer = 0;
    const params = new URLSearchParams(location.search);
    if (text) params.set('text', text);
    else params.delete('text');
    const search = params.toString();
    history.replaceState(history.state, '', location.pathname + (search ? '?' + search : ''));
  }

  function rememberSoon() {
    clearTimeout(addressTimer);
    addressTimer = setTimeout(function () { remember(box.value); }, kAddressPause);
  }

  // Leaving the page before the pause is over still leaves the text in the
  // address, for Back and reload.
  window.addEventListener('pagehide', function () { if (addressTimer) remember(box.value); });

  // Nothing is read while an input method composes: its text is not yet
  // what the learner means (ねk), and the commit brings an input of its own.
  let composing = false;
  box.addEventListener('compositionstart', function () { composing = true; });
  box.addEventListener('compositionend', function () {
    composing = false;
    rememberSoon();
    read(box.value);
  });

  box.addEventListener('input', function (e) {
    if (composing || e.isComposing) return;
    const keyMark = 'zelk-text-key-' + (sent + 1);
    try { performance.mark(keyMark, { startTime: e.timeStamp }); } catch (err) { performance.mark(keyMark); }
    rememberSoon();
    read(box.value, keyMark);
  });

  out.addEventListener('click', function (e) {
    const b = e.target.closest ? e.target.closest('button.word') : null;
    if (b) { openEntry(b); b.focus(); }
  });
  out.addEventListener('mouseover', function (e) {
    const b = e.target.closest ? e.target.closest('button.word') : null;
    if (b) openEntry(b);
  });
  out.addEventListener('keydown', function (e) {
    // Escape in a card closes it and goes back to its word.
    if (e.key === 'Escape' && openWord && e.target.closest && e.target.closest('.word-entry')) {
      e.preventDefault();
      e.stopPropagation();
      const word = openWord;
      closeEntry();
      word.focus();
      return;
    }
    const b = e.target.closest ? e.target.closest('button.word') : null;
    if (!b || e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      if (openWord === b) closeEntry();
      else openEntry(b);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      closeEntry();
    } else if (['ArrowRight', 'ArrowLeft', 'ArrowDown', 'ArrowUp'].includes(e.key)) {
      const list = Array.from(out.querySelectorAll('button.word'));
      const i = list.indexOf(b) + (e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : -1);
      e.preventDefault();
      e.stopPropagation();
      if (i < 0 || i >= list.length) return;
      const wasOpen = openWord !== null;
      list[i].focus();
      if (wasOpen) openEntry(list[i]);
    }
  });

  // A search with no match of its own: its text is read here.
  document.addEventListener('zelk:nothing-found', function (e) {
    const q = e.detail && e.detail.query;
    if (!q || !/[\u3040-\u30ff\u3400-\u9fff]/u.test(q)) return;
    box.value = q;
    read(q);
    if (pane) pane.open = true;
  });

  const start = new URLSearchParams(location.search).get('text');
  if (start) {
    box.value = start;
    if (pane) pane.open = true;
    read(start);
  }
})();
