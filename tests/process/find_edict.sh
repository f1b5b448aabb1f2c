#!/usr/bin/env bash
# zelk-find on the whole EDICT: the first line a learner gets for basic
# words (English, kana, romaji, phrases, inflected forms), and
# --index-order byte for byte what zelk-find printed before the query
# engine, for a table of keys.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk-find
edict=${ZELK_EDICT:-/usr/share/edict/edict}
cp "$edict" "$work/edict"
"$ZELK_BINARY_DIR/zelk-mkindex" "$work/edict" --slots 2000000 >/dev/null

# WORD|HEADWORDS: the first entry line printed (a chain line before it
# aside) is of one of the headwords.
failures=0
while IFS='|' read -r word heads; do
  first=$("$bin" -d "$work/edict" -n 3 "$word" 2>/dev/null | grep -v ' ← ' | head -1)
  ok=0
  for h in $heads; do [[ "$first" == "$h "* ]] && ok=1; done
  if [ "$ok" -eq 0 ]; then
    echo "FAIL: $word: the first line is '${first:0:60}', not of $heads" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
cat|猫
water|水
eat|食べる
go|行く
book|本
to eat|食べる
prime minister|首相 総理大臣
TV|テレビ
ねこ|猫
いく|行く
neko|猫
see|見る
come|来る
tree|木
fish|魚
dog|犬
big|大きい
red|赤
love|愛
green|緑
school|学校
teacher|先生
mountain|山
rain|雨
moon|月
sushi|寿司
taberu|食べる
みる|見る
くる|来る
行った|行く
見られる|見られる
ox|牛
ice cream|アイスクリーム
computer|コンピュータ コンピューター
to explain|説明
explain|説明
explained|説明
shimbun|新聞
tokyo|東京
tōkyō|東京
tookyoo|東京
jozu|上手
byoin|病院
shimpai|心配
konnichiwa|今日は
かく|書く
kaku|書く
きょう|今日
こうえん|公園
そうじ|掃除
はる|春
station|駅
library|図書館
CASES
[ "$failures" -eq 0 ] || fail "$failures first lines"

# WORD|HEADWORDS: one of the first three entry lines is of one of the
# headwords. These words' first line is a synonym the English-Japanese
# dictionary gives as readily (money: 貨幣; train: 列車).
while IFS='|' read -r word heads; do
  three=$("$bin" -d "$work/edict" -n 3 "$word" 2>/dev/null | grep -v ' ← ' | head -3)
  ok=0
  for h in $heads; do grep -q "^$h " <<<"$three" && ok=1; done
  [ "$ok" -eq 1 ] || fail "$word: none of the first three lines is of $heads: $three"
done <<'CASES'
money|金 お金
train|電車
CASES

# One word, one entry: go shows 行く once, with both its readings, and
# --index-order still shows each line of its own.
ranked=$("$bin" -d "$work/edict" -n 10 go)
[ "$(grep -c '^行く ' <<<"$ranked")" -eq 1 ] || fail "go: 行く is not one entry: $ranked"
grep -q '^行く \[いく;ゆく\] ' <<<"$ranked" || fail "go: 行く without both readings"
walk=$("$bin" -d "$work/edict" --index-order 行く)
grep -q '^行く \[いく\] ' <<<"$walk" && grep -q '^行く \[ゆく\] ' <<<"$walk" ||
  fail "--index-order lost a line of 行く"
# Another spelling than the one typed is named on standard error.
"$bin" -d "$work/edict" -n 1 shimbun 2>"$work/err" >/dev/null
grep -q "'shimbun' searched as しんぶん" "$work/err" || fail "shimbun: no note of the kana searched"

# --index-order against the output zelk-find printed before the engine
# (standard output and error together, and the status), for this EDICT.
# --tsv's sum is of its fields since the entry reader: the headword and
# reading as before, the glosses without their tags and (P), the tags after.
want_edict=59063c08240f096e6d22152a58c0c8ef3a84ff95ce8a59bbf3a3522aa097a526
if [ "$(sha256sum <"$work/edict" | cut -c1-64)" != "$want_edict" ]; then
  echo "note: another EDICT than the one the --index-order sums were made on; not compared"
else
  while read -r status sum args; do
    set +e
    got=$(eval "\"\$bin\" --index-order -d \"\$work/edict\" $args" 2>&1 | sha256sum | cut -c1-64)
    eval "\"\$bin\" --index-order -d \"\$work/edict\" $args" >/dev/null 2>&1
    got_status=$?
    set -e
    [ "$got" = "$sum" ] || fail "--index-order $args: other bytes than before"
    [ "$got_status" = "$status" ] || fail "--index-order $args: status $got_status, not $status"
  done <<'SUMS'
0 41388a98b1bbc2411493a6f51eccb8918b08cf5e5127b35576ba255456b5590d cat
0 c31dbfb28bb663a33860995ed08bbe1b99668665aa7bf0d89604a2ee47fa9642 water
0 123a469dfedaa7a5872929a75b345b8e1d6090b8e0c7dd188a4a2ff05b6d690f eat
0 4d2b1a2617246beeb96f84c19b282772ea9162f1fb63c5afef314373f50af445 go
0 487f2abf98bc81e59c189d39f1baefdc222422b0491c0bbbbfa0289a82842ddd TV
0 09ae8f88ec30c58b5f31a13d89052bd031fa5cfc2c284365a8afada954ebfe36 big
0 d8256067fad7214d86d040aa0916ca64a8af74e4dbeefc2f8633c0f96a19bc2f 日本
0 416b92d4379892b5b1274f9d02d05a7bdce20f6b68ae31f2bb0f9156993dcca6 の
0 d976da705898e08e907c39a7a39322a96d67c2722dd5a785787da90322996847 ねこ
0 d976da705898e08e907c39a7a39322a96d67c2722dd5a785787da90322996847 ネコ
0 9543d749f1620196f8ea03671adf9b3c68819bdb01131bb5d77ecfde44acfbe9 猫
0 0a6a57fb4d26ca26faf40aed19e30c70032575df0c4b61b0e1863d87b75d8d5d ｶﾌｪ
0 91b58916a4af750f428d6c0eed2a6837fea52b8111a5f5db82e33b6cc8fc02dc -r sakana
0 d976da705898e08e907c39a7a39322a96d67c2722dd5a785787da90322996847 -k neko
0 d932a80782a36a649d8586ba36f9abc1e8aa49554505325d52ec339dd28d3d2b -i 行った
0 029c634db4a7e562e7a267774e4a5ad51d7abf773e5a1f5a2034d4e1b8641e5c たべた
0 fe0ebb5e731c66e7713c4485f53c059d71c62c78579e01b6d0196f261de24aba tabemasen
0 0deb5821d3e2b399e7a4aa5c6e20ef299e1134a174ae915aa508a39e8cbdbc8b sakana
1 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 zqxwv
0 9ddfa2c6f731c5f4509bf2c901a919f0b0f42095e14ce1880289801f6b92ef2e --tsv water
0 bc5105b84d398bda48b16fe747b79b5a75b787503337343b41eb4157dfe8acb6 --color=always cat
0 66276b3479636b42d2de5515b5fd16c51c2729576b1644c8cedc42822b9a8be6 -n 5 a
0 9adcfd328fa00e3e91b5e7e738a9e80815d22fe3c2d797a34d7d519b9a9660f7 -c の
SUMS
fi
echo "zelk-find on EDICT: all checks passed"
