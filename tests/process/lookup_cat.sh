#!/usr/bin/env bash
# End to end on the quick-start data: the viewer builds its index on the
# first start ("y"), the user searches "cat" in mode (A) and pages through
# the results with "m", then quits at the end prompt. An independent scan of
# the dictionary bytes (python3 below) finds every line that holds a word
# beginning with "cat", lays the entries out and pages them, and the run's
# trace and snapshots must show exactly that.
set -euo pipefail
: "${ZELK_BINARY_DIR:?}" "${ZELK_DATA_DIR:?}"
for f in mirdo k16jis1.fnt k16jis2.fnt; do
  [ -s "$ZELK_DATA_DIR/$f" ] || { echo "lookup_cat: $ZELK_DATA_DIR/$f is missing" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "lookup_cat: ImageMagick's convert is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ZELK_DATA_DIR/mirdo" "$ZELK_DATA_DIR/k16jis1.fnt" "$ZELK_DATA_DIR/k16jis2.fnt" "$work/"
printf 'kanjipath %s\n' "$work" >"$work/murv.rc"

# "y" answers the index question; the "m"s not taken by a paging prompt are
# ignored by the end prompt, whose "q" ends the run. (Every key read writes a
# snapshot, so there are only a few spare ones.)
{ printf 'ycat\r'; printf 'm%.0s' $(seq 12); printf 'q'; } >"$work/keys"
status=0
(cd "$work" && MURVRC="$work" ZELK_SCREEN=headless ZELK_SNAPSHOT_DIR="$work/shots" \
  ZELK_TRACE="$work/trace" "$ZELK_BINARY_DIR/zelk" <"$work/keys" >"$work/out" 2>"$work/err") || status=$?
[ "$status" -eq 0 ] || { echo "lookup_cat: zelk ended with status $status" >&2; cat "$work/err" >&2; exit 1; }
grep -q "There is no .*mirdo.zkx file. Create one? (y/n)" "$work/out" \
  || { echo "lookup_cat: the index question was not asked" >&2; cat "$work/out" >&2; exit 1; }
[ -s "$work/mirdo.zkx" ] || { echo "lookup_cat: no index file was written" >&2; exit 1; }

/usr/bin/python3 - "$work" <<'PY'
import os, struct, subprocess, sys
from functools import cmp_to_key

work = sys.argv[1]
data = open(os.path.join(work, "mirdo"), "rb").read()
db = b"\n" + data + b"\n" + bytes(98)
MAXX, MAXY = 639, 479
PAGE_PROMPT = "(Q)uit or (M)ore of this search or (A)nother search: "
END_PROMPT = "(Q)uit or (A)nother search: "
HEADING = " Z E L K - Japanese/English Dictionary Display  Version 1.4"

def fail(msg):
    print("lookup_cat: " + msg, file=sys.stderr)
    sys.exit(1)

def word_byte(b):
    return 0x41 <= b <= 0x5A or 0x61 <= b <= 0x7A or b >= 0x80

def fold(b):
    return 0xA4 if b == 0xA5 else (b + 0x20 if 0x41 <= b <= 0x5A else b)

def compare(a, b):  # the 20-byte key order; a zero byte ends a key as equal
    for i in range(20):
        c1, c2 = db[a + i], db[b + i]
        if c1 == 0 or c2 == 0:
            return 0
        if fold(c1) != fold(c2):
            return fold(c1) - fold(c2)
    return 0

def begins_with_cat(p):
    return bytes(fold(b) for b in db[p:p + 3]) == b"cat"

# Every word start whose word begins with "cat" (such a word is never short
# nor a stop word, so each is an index entry).
starts = [p for p in range(1, len(data) + 1)
          if word_byte(db[p]) and not word_byte(db[p - 1]) and begins_with_cat(p)]
if len(starts) < 10:
    fail("only %d words begin with cat: is this the quick-start dictionary?" % len(starts))

# The index file: its entries that match are the same set, in one run, in
# key order. Only among equal keys does the file's order decide.
raw = open(os.path.join(work, "mirdo.zkx"), "rb").read()
entries = struct.unpack("<%dI" % (len(raw) // 4), raw[:len(raw) // 4 * 4])
if entries[0] != len(data) + 15:
    fail("index stamp %d, want %d" % (entries[0], len(data) + 15))
positions = [k for k in range(1, len(entries)) if begins_with_cat(entries[k])]
run = [entries[k] for k in positions]
if positions != list(range(positions[0], positions[0] + len(positions))):
    fail("the matching entries are not one run of the index")
if sorted(run) != sorted(starts):
    fail("index entries for cat differ from the scan: %d against %d" % (len(run), len(starts)))
for a, b in zip(run, run[1:]):
    if compare(a, b) > 0:
        fail("index out of order at offsets %d, %d" % (a, b))
expected_order = sorted(starts, key=cmp_to_key(compare))
for a, b in zip(run, expected_order):
    if compare(a, b) != 0:
        fail("index order differs from the key order at offset %d" % a)

def trace_text(s):
    return "".join(chr(b) if 0x20 <= b <= 0x7E and b != 0x5C else "\\x%02X" % b for b in s)

# The layout of the walk, mode (A): texts as traced, and where glyphs go.
out, glyphs, pages = [], [[]], [[]]
st = {"pcol": 10, "prow": 20, "khi": 0, "klast": 0}

def text(piece):
    out.append("outtextxy %d %d %s" % (st["pcol"], st["prow"], trace_text(piece)))
    pages[-1].append(("T", st["pcol"], st["prow"], piece))
    st["pcol"] += 8 * len(piece)

def glyph(row, col):
    pages[-1].append(("G", st["pcol"], st["prow"], (row, col)))
    st["pcol"] += 18

def euc(b):  # True when a glyph was drawn
    if st["khi"] == 0:
        st["khi"] = b - 0x80
        return False
    glyph(st["khi"], b - 0x80)
    st["khi"] = 0
    return True

def draw(m, s):
    i = m
    while True:
        b = db[i]
        if b < 0x80:
            if not word_byte(b):
                break
            text(bytes([b]))
        else:
            euc(b)
        i += 1
    st["pcol"] += 9
    hit = skip = brace = 0
    if m == s:
        skip = 1
    else:
        st["pcol"] -= 7
        glyph(0x21, 0x5A)
        brace = 1
    i = s
    while db[i] != 0x0A:
        c, cc1 = db[i], db[i + 1]
        i += 1
        if c == 0x20:
            skip = 0
        if brace and c == 0x20:
            brace = 0
            glyph(0x21, 0x5B)
            st["pcol"] -= 7
        if skip and c == 0x5D:
            skip = 0
            continue
        if c == 0x5B:
            st["pcol"] -= 7
            glyph(0x21, 0x4A)
            continue
        if c == 0x5D:
            glyph(0x21, 0x4B)
            st["pcol"] -= 7
            continue
        if skip:
            continue
        if c >= 0x80:
            if euc(c):
                st["klast"] = min(st["pcol"] + 27, MAXX // 2)
            continue
        piece = bytes([c])
        if c == 0x2F:
            if hit:
                piece = b", "
            else:
                hit = 1
                piece = b""
        if (piece and piece[0] < 0x20) or cc1 < 0x20:
            piece = b""
        if st["pcol"] > MAXX - 11:
            st["pcol"] = st["klast"]
            st["prow"] += 17
        if piece:
            text(piece)
    st["prow"] += 17
    st["pcol"] = 10

shown, lines = set(), []
for m in run:
    s = m
    while db[s - 1] != 0x0A:
        s -= 1
    if s not in shown:
        shown.add(s)
        lines.append(s)
        draw(m, s)
    if st["prow"] > MAXY - 32:
        out.append("outtextxy 20 465 " + PAGE_PROMPT)
        out.append("cleardevice")
        pages.append([])
        st["pcol"], st["prow"] = 10, 20
out.append("outtextxy 20 465 " + END_PROMPT)

holders = {db.rfind(b"\n", 0, p) + 1 for p in starts}
if shown != holders:
    fail("the walk's lines are not the lines holding the words")
# The cat lines of the quick-start dictionary may fit one page or need
# several; either way the trace must follow the layout above.
prompts = sum(1 for l in out if l.endswith(PAGE_PROMPT))

# The trace from Enter on: the result texts, the prompts and the page clears.
trace = open(os.path.join(work, "trace"), encoding="latin-1").read().split("\n")
try:
    enter = trace.index("getch 13")
except ValueError:
    fail("no Enter in the trace")
seen = []
for l in trace[enter + 1:]:
    if l == "cleardevice":
        seen.append(l)
    elif l.startswith("outtextxy "):
        y = int(l.split(" ")[2])
        if 20 <= y < 465 or l.endswith(PAGE_PROMPT) or l.endswith(END_PROMPT):
            seen.append(l)
    if l.endswith(END_PROMPT):
        break
if seen != out:
    k = next((k for k, (a, b) in enumerate(zip(seen, out)) if a != b), min(len(seen), len(out)))
    fail("trace differs at line %d of %d/%d:\n  seen: %s\n  want: %s" % (
        k, len(seen), len(out), seen[k - 3:k + 3], out[k - 3:k + 3]))

# The snapshots: one per key read in graphics mode. Keys c, a, t, Enter are
# the first four; the page prompts and the end prompt follow. Each page's
# texts must be lit in white at their cells, each bracket glyph in grey.
def snapshot(n):
    path = os.path.join(work, "shots", "%04d.png" % n)
    if not os.path.exists(path):
        fail("snapshot %s is missing" % path)
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          stdout=subprocess.PIPE).stdout

STRIP_TOP = MAXY - 20  # the prompt strip put back over the page's last rows
for page in range(prompts + 1):
    rgb = snapshot(5 + page)
    def lit(x0, y0, w, h, value):
        return any(rgb[((y * 640) + x) * 3] == value
                   for y in range(max(y0, 0), min(y0 + h, 480))
                   for x in range(max(x0, 0), min(x0 + w, 640)))
    for kind, x, y, what in pages[page]:
        if (kind == "T" and y + 8 > STRIP_TOP) or (kind == "G" and y + 12 > STRIP_TOP):
            continue
        if kind == "T":
            for k, ch in enumerate(what):
                if ch not in b" ," and x + 8 * k < 640 and not lit(x + 8 * k, y, 8, 8, 0xFF):
                    fail("page %d: %r not shown at %d,%d" % (page + 1, chr(ch), x + 8 * k, y))
        elif what[0] == 0x21 and x < 624 and not lit(x, y - 4, 16, 16, 0xAA):
            fail("page %d: bracket glyph not shown at %d,%d" % (page + 1, x, y))

print("lookup_cat: %d words, %d lines, %d pages" % (len(starts), len(lines), prompts + 1))
PY
