// Fuzzes the query index's soundness check and the engine over what it
// lets through: a sound index of a small dictionary, attacked first by one
// of the hostile generator's ways (tests/support/hostile_query_index.h) and
// then by the input's own words written over its sections, its header
// check made to fit again. An index the check takes must never make a
// search read more postings than the dictionary has lines times a few, nor
// give a hit outside the image.
//
// Input: byte 0 the attack (modulo their number, and one more for none),
// bytes 1 and 2 its size; then groups of eight bytes: a word offset into
// the sections (little-endian, modulo their length) and the word to put there.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "query/query.h"
#include "support/hostile_query_index.h"

namespace {

const char kWords[] =
    "\xc7\xad [\xa4\xcd\xa4\xb3] /(n) (1) cat (esp. the domestic cat)/(n) (2) shamisen/(P)/\n"
    "\xb8\xa4 [\xa4\xa4\xa4\xcc] /(n) dog/(P)/\n"
    "\xbf\xa9\xa4\xd9\xa4\xeb [\xa4\xbf\xa4\xd9\xa4\xeb] /(v1,vt) to eat/(P)/\n"
    "\xb9\xd4\xa4\xaf [\xa4\xa4\xa4\xaf] /(v5k-s,vi) (1) to go/to move/(P)/\n"
    "cat flap /(n) a door for a cat/\n";

constexpr uint64_t kPostingsPerLine = 16;

struct Sound {
  std::string image;
  zelk::DictionaryStamp stamp;
  zelk::QueryIndex index;
  Sound() {
    image = "\n" + std::string(kWords) + "\n";
    stamp.size = image.size() - 2;
    stamp.content = zelk::ContentCheck(std::string_view(image).substr(1, stamp.size));
    zelk::BuildQueryIndex(image, stamp, index);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Sound sound;
  if (size < 3) return 0;
  const std::vector<uint32_t> good(sound.index.words, sound.index.words + sound.index.count);
  const auto which = data[0] % (std::size(zelk::test::kAttacks) + 1);
  const uint32_t grow = (data[1] | data[2] << 8) % 20000;
  zelk::QueryIndex hostile;
  const std::vector<uint32_t> made = which < std::size(zelk::test::kAttacks)
                                         ? zelk::test::MakeHostile(good, zelk::test::kAttacks[which], grow)
                                         : good;
  hostile.owned.assign(made.begin(), made.end());
  auto& w = hostile.owned;
  for (size_t at = 3; at + 8 <= size; at += 8) {
    uint32_t where, what;
    std::memcpy(&where, data + at, 4);
    std::memcpy(&what, data + at + 4, 4);
    if (w.size() > zelk::kQueryHeaderWords)
      w[zelk::kQueryHeaderWords + where % (w.size() - zelk::kQueryHeaderWords)] = what;
  }
  w[17] = zelk::QueryHeaderCheck(w.data());
  hostile.words = w.data();
  hostile.count = w.size();
  if (!zelk::QueryIndexFits(w.data(), w.size(), sound.stamp) ||
      !zelk::QueryIndexSound(hostile, sound.image))
    return 0;
  const zelk::QueryEngine engine(sound.image, hostile);
  for (const char* typed : {"cat", "to eat", "go", "c", "\xa4\xcd\xa4\xb3", "neko", "a"}) {
    zelk::QueryRequest request;
    request.text = typed;
    request.all = true;
    const uint64_t before = zelk::PostingsHandedOut();
    const zelk::QueryResult result = engine.Search(request);
    if (zelk::PostingsHandedOut() - before > kPostingsPerLine * (hostile.lines() + 1)) __builtin_trap();
    for (const zelk::QueryHit& h : result.hits) {
      if (h.text.data() < sound.image.data() ||
          h.text.data() + h.text.size() > sound.image.data() + sound.image.size())
        __builtin_trap();
    }
  }
  return 0;
}
