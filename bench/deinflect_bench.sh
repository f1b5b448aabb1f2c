#!/usr/bin/env bash
# Deinflection on the whole EDICT, as zelk-find -i answers it: for each
# inflected word of a sample, whether its dictionary form is found and
# whether it comes first; then the time of one lookup as a process and of
# hostile words (ZELK_BENCH_QUICK=1: the tables only; ZELK_BENCH_JOBS: lookups
# at once, by default one a core).
#
#   bench/deinflect_bench.sh [BUILD_DIR] [SAMPLE.tsv ...]
#
# The samples (default: bench/deinflect_sample.tsv, words of Debian's
# Japanese text judged by MeCab, made by bench/deinflect_sample.py; and
# bench/deinflect_colloquial.tsv, spoken forms) have lines
#   FORM <tab> DICTIONARY FORM <tab> CLASS <tab> KIND [<tab> ...]
# (the sample's sixth field, EDICT, is "yes" when EDICT has a line of the
# dictionary form with a tag of its class; those words are counted apart too).
# A DICTIONARY FORM written !FORM is a wrong word: the line passes when no
# candidate of FORM is shown (the words of its parts that zelk-find shows
# when it reads a word with no line of its own as text are no candidates).
#
# "found": a line of the dictionary form is shown as a deinflection of the
# word. "first": the first deinflected line shown is of it, in zelk-find's
# order (the word itself first when it is an entry of its own, then the
# deinflected lines: common (P) entries first, then Deinflect()'s candidate
# order); "first line": also no line of the word itself before it.
#
# The sample is split in two parts by a hash of the word (a fifth of it
# held out, the rest for development); the rules are tuned on the
# development part only, and only its misses are listed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build=${1:-$root/build}
shift || true
samples=("$@")
[ ${#samples[@]} -gt 0 ] || samples=("$root/bench/deinflect_sample.tsv" "$root/bench/deinflect_colloquial.tsv")
bench_need deinflect_bench "$build/zelk-find" "$build/tests/zelk-test-index"

bench_work
"$build/tests/zelk-test-index" "$work/edict" "$work/edict.zkx" 2>/dev/null

python3 - "$build/zelk-find" "$work" "${samples[@]}" <<'PY'
import collections, concurrent.futures, os, random, statistics, subprocess, sys, time, zlib
find, work, samples = sys.argv[1], sys.argv[2], sys.argv[3:]
edict = os.path.join(work, "edict")
ARROW = " \u2190 "

def lookup(word):
    run = subprocess.run([find, "-d", edict, "--color=never", "-i", word],
                         capture_output=True, text=True, errors="replace")
    lines = run.stdout.splitlines()
    pairs, own = [], 0
    i = 0
    while i < len(lines):
        if ARROW in lines[i] and i + 1 < len(lines):
            # WORD ← FORM (label) ← ... ← DICTIONARY FORM (label)
            chain = lines[i].split(ARROW, 1)[1]
            form = lines[i].rsplit(ARROW, 1)[1].split(" ", 1)[0]
            pairs.append((form, chain, lines[i + 1]))
            i += 2
        else:
            if not pairs:
                own += 1
            i += 1
    # With no line for the whole word, zelk-find reads it as text: words of
    # its parts, none of them a candidate of the word.
    return pairs, own, "reading it as text" in run.stderr

def part(row):
    """dev or held-out: a fifth of the sample's words, by a hash of the word."""
    return "held-out" if zlib.crc32(row[0].encode("utf-8")) % 5 == 0 else "dev"

def judge(row):
    word, form = row[0], row[1]
    pairs, own, as_text = lookup(word)
    if form.startswith("!"):
        bad = form[1:]
        return {"ok": as_text or not any(f == bad for f, _, _ in pairs), "pairs": pairs}
    found = any(f == form for f, _, _ in pairs)
    first = bool(pairs) and pairs[0][0] == form
    return {"found": found, "first": first, "first_line": first and own == 0, "pairs": pairs}

for path in samples:
    rows = [l.rstrip("\n").split("\t") for l in open(path, encoding="utf-8")
            if l.strip() and not l.startswith("#")]
    with concurrent.futures.ThreadPoolExecutor(max_workers=int(os.environ.get("ZELK_BENCH_JOBS", 0)) or os.cpu_count() or 2) as pool:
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
        if len(row) > 5 and row[5] == "yes":  # the sample: EDICT has a fitting line
            kinds += [k + ", in EDICT" for k in kinds]
        held = False
        if len(row) > 5:
            held = part(row) == "held-out"
            kinds += [f"{k} ({part(row)})" for k in kinds if k.startswith("verbs and adjectives")]
        for k in kinds:
            s = stats.setdefault(k, [0, 0, 0, 0])
            s[0] += 1; s[1] += r["found"]; s[2] += r["first"]; s[3] += r["first_line"]
        if held:
            continue  # nothing is tuned on the held-out part: its misses stay unseen
        if not r["found"]:
            failures[row[3]].append(f"{row[0]} -> {row[1]} ({row[2]}): not found")
        elif not r["first"]:
            failures[row[3]].append(f"{row[0]} -> {row[1]} ({row[2]}): first {r['pairs'][0][0]}")
    print(f"{'kind':40} {'words':>6} {'found':>7} {'first':>7} {'first line':>11}")
    for k, (n, f, fi, fl) in stats.items():
        print(f"{k:40} {n:>6} {100*f/n:>6.1f}% {100*fi/n:>6.1f}% {100*fl/n:>10.1f}%")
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
# few times, the median of each; and hostile words. Wall time, and the CPU
# time (user + system) of the process, which a busy machine disturbs less.
if os.environ.get("ZELK_BENCH_QUICK"):
    sys.exit(0)  # the tables only
null = os.open(os.devnull, os.O_WRONLY)

def run_once(argv):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    _, _, usage = os.wait4(pid, 0)
    return (time.perf_counter_ns() - start) / 1e6, (usage.ru_utime + usage.ru_stime) * 1e3

def timed(word, runs=7, deinflect=True):
    argv = [find, "-d", edict, "--color=never"] + (["-i"] if deinflect else []) + [word]
    runs = [run_once(argv) for _ in range(runs)]
    return statistics.median(w for w, _ in runs), statistics.median(c for _, c in runs)

rnd = random.Random(16)
words = [l.split("\t")[0] for p in samples for l in open(p, encoding="utf-8")
         if l.strip() and not l.startswith("#")]
chosen = rnd.sample(words, min(300, len(words)))
times = [timed(w) for w in chosen]
wall = sorted(w for w, _ in times)
cpu = sorted(c for _, c in times)
print(f"== one lookup as a process ({len(chosen)} words, median of 7 runs each)")
for name, t in (("wall", wall), ("cpu", cpu)):
    print(f"{name:5} median {statistics.median(t):.2f} ms, 90% {t[int(.9*len(t))]:.2f} ms, "
          f"slowest {t[-1]:.2f} ms ({sum(x >= 5 for x in t)} at 5 ms or more)")
for w in ("猫", "たべさせられなかった"):
    (wi, ci), (wp, cp) = timed(w), timed(w, deinflect=False)
    print(f"{w}: with -i {wi:.2f} ms (cpu {ci:.2f}), without {wp:.2f} ms (cpu {cp:.2f})")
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
    wt, ct = timed(w)
    print(f"{name:36} {wt:7.2f} ms (cpu {ct:.2f} ms)")
PY
