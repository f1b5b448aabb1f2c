// The kanji answer, field by field from the KANJIDIC entry.
#include "kanji_answer.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace zelk {

std::string KanjiJson(const Kanjidic& kanjidic, std::string_view word_euc, std::string_view word_utf8,
                      const std::function<std::string(std::string_view)>& to_utf8) {
  using Json = nlohmann::ordered_json;
  auto texts = [&](const std::vector<std::string_view>& list) {
    Json a = Json::array();
    for (std::string_view s : list) a.push_back(to_utf8(s));
    return a;
  };
  auto number = [](int n) { return n > 0 ? Json(n) : Json(nullptr); };
  Json all = Json::array();
  for (std::string_view k : KanjiOfWord(word_euc)) {
    const KanjiEntry* e = kanjidic.Find(k);
    if (!e) continue;
    char unicode[16], jis[8];
    std::snprintf(unicode, sizeof unicode, "U+%04X", e->unicode);
    std::snprintf(jis, sizeof jis, "%04X", e->jis);
    Json radical = nullptr;
    if (e->radical > 0) radical = {{"number", e->radical}, {"radical", std::string(RadicalOf(e->radical))}};
    all.push_back({{"kanji", to_utf8(e->kanji)},
                   {"meanings", texts(e->meanings)},
                   {"on", texts(e->on)},
                   {"kun", texts(e->kun)},
                   {"nanori", texts(e->nanori)},
                   {"strokes", number(e->strokes)},
                   {"grade", number(e->grade)},
                   {"jlpt", number(e->jlpt)},
                   {"frequency", number(e->frequency)},
                   {"radical", std::move(radical)},
                   {"unicode", e->unicode ? Json(unicode) : Json(nullptr)},
                   {"jis", jis}});
  }
  Json j = {{"word", std::string(word_utf8)}, {"kanji", std::move(all)}};
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zelk
