#!/usr/bin/env bash
# Deinflection on the whole EDICT, as zelk-find -i answers it: for each
# inflected word of a sample, whether its dictionary form is found and
# whether it comes first; then the time of one lookup as a process and of
# hostile words.
#
#   bench/deinflect_bench.sh [BUILD_DIR] [SAMPLE.tsv ...]
#
# The samples (default: bench/deinflect_sample.tsv, words of Debian's
# Japanese text judged by MeCab, made by bench/deinflect_sample.py; and
# bench/deinflect_colloquial.tsv, spoken forms) have lines
#   FORM <tab> DICTIONARY FORM <tab> CLASS <tab> KIND [<tab> ...]
# A DICTIONARY FORM written !FORM is a wrong word: the line passes when no
# candidate of FORM is shown.
#
# "found": a line of the dictionary form is shown as a deinflection of the
# word. "first": the first deinflected line shown is of it (zelk-find shows
# the word itself first when it is an entry of its own, then the
# candidates in Deinflect()'s order, common (P) lines first within one
# form); "first line": also no line of the word itself before it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
samples=("$@")
[ ${#samples[@]} -gt 0 ] || samples=("$root/bench/deinflect_sample.tsv" "$root/bench/deinflect_colloquial.tsv")
edict=${ZELK_EDICT:-/usr/share/edict/edict}
for need in "$build/zelk-find" "$build/tests/zelk-test-index"; do
  [ -x "$need" ] || { echo "deinflect_bench: $need is missing; build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$edict" "$work/edict"
"$build/tests/zelk-test-index" "$work/edict" "$work/edict.zkx" 2>/dev/null

python3 - "$build/zelk-find" "$work" "${samples[@]}" <<'PY'
import collections, concurrent.futures, os, random, statistics, subprocess, sys, time
find, work, samples = sys.argv[1], sys.argv[2], sys.argv[3:]
edict = os.path.join(work, "edict")
ARROW = " \u2190 "

def lookup(word):
    out = subprocess.run([find, "-d", edict, "--color=never", "-i", word],
                         capture_output=True, text=True, errors="replace").stdout
    lines = out.splitlines()
    pairs, own = [], 0
    i = 0
    while i < len(lines):
        if ARROW in lines[i] and i + 1 < len(lines):
            chain = lines[i].split(ARROW, 1)[1]
            pairs.append((chain.rsplit(" of ", 1)[-1], chain, lines[i + 1]))
            i += 2
        else:
            if not pairs:
                own += 1
            i += 1
    return pairs, own

def judge(row):
    word, form = row[0], row[1]
    pairs, own = lookup(word)
    if form.startswith("!"):
        bad = form[1:]
        return {"ok": not any(f == bad for f, _, _ in pairs), "pairs": pairs}
    found = any(f == form for f, _, _ in pairs)
    first = bool(pairs) and pairs[0][0] == form
    return {"found": found, "first": first, "first_line": first and own == 0, "pairs": pairs}

for path in samples:
    rows = [l.rstrip("\n").split("\t") for l in open(path, encoding="utf-8")
            if l.strip() and not l.startswith("#")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(judge, rows))
    print(f"== {os.path.basename(path)}: {len(rows)} words")
    stats = collections.OrderedDict()
    failures = collections.defaultdict(list)
    wrong = []
    for row, r in zip(rows, results):
        if "ok" in r:
            if not r["ok"]:
                wrong.append(row)
            continue
        kinds = [row[3]]
        if row[3] == "verb" or row[3] == "adj-i":
            kinds.append("verbs and adjectives")
        if len(row) > 4 and not row[4].isdigit():
            kinds = [row[3]]  # the colloquial table: its rows by kind
        kinds.append("all")
        for k in kinds:
            s = stats.setdefault(k, [0, 0, 0, 0])
            s[0] += 1; s[1] += r["found"]; s[2] += r["first"]; s[3] += r["first_line"]
        if not r["found"]:
            failures[row[3]].append(f"{row[0]} -> {row[1]} ({row[2]}): not found")
        elif not r["first"]:
            failures[row[3]].append(f"{row[0]} -> {row[1]} ({row[2]}): first {r['pairs'][0][0]}")
    print(f"{'kind':22} {'words':>6} {'found':>7} {'first':>7} {'first line':>11}")
    for k, (n, f, fi, fl) in stats.items():
        print(f"{k:22} {n:>6} {100*f/n:>6.1f}% {100*fi/n:>6.1f}% {100*fl/n:>10.1f}%")
    if wrong:
        print(f"wrong words shown: {len(wrong)}")
        for row in wrong: print("  " + "\t".join(row[:3]))
    else:
        print("wrong words shown: none")
    keep = int(os.environ.get("ZELK_BENCH_FAILURES", "15"))
    for k, fl in failures.items():
        print(f"-- {k}: {len(fl)} not found or not first; the first {min(keep, len(fl))}:")
        for line in fl[:keep]: print("   " + line)

# Time of one lookup as a process: a random part of the samples, each run a
# few times, the median of each; and hostile words.
def timed(word, runs=7):
    t = []
    for _ in range(runs):
        start = time.perf_counter_ns()
        subprocess.run([find, "-d", edict, "--color=never", "-i", word],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t.append((time.perf_counter_ns() - start) / 1e6)
    return statistics.median(t)

rnd = random.Random(16)
words = [l.split("\t")[0] for p in samples for l in open(p, encoding="utf-8")
         if l.strip() and not l.startswith("#")]
chosen = rnd.sample(words, min(300, len(words)))
times = sorted(timed(w) for w in chosen)
print(f"== one lookup as a process ({len(chosen)} words, median of 7 runs each)")
print(f"median {statistics.median(times):.2f} ms, 90% {times[int(.9*len(times))]:.2f} ms, "
      f"slowest {times[-1]:.2f} ms ({sum(t >= 5 for t in times)} at 5 ms or more)")
floor = timed("猫")
print(f"a plain word (猫, -i): {floor:.2f} ms")
kana = [chr(c) for c in range(0x3041, 0x3094)]
hostile = {
    "256 x る": "る" * 256,
    "128 x る (256 bytes)": "る" * 128,
    "127 x る + た": "る" * 127 + "た",
    "random kana x 256": "".join(rnd.choice(kana) for _ in range(256)),
    "random kana x 128": "".join(rnd.choice(kana) for _ in range(128)),
    "たべ + 30 x させられ + なかった": "たべ" + "させられ" * 30 + "なかった",
    "60 x ない": "ない" * 60,
}
print("== hostile words (median of 7 runs)")
for name, w in hostile.items():
    print(f"{name:36} {timed(w):7.2f} ms")
PY
