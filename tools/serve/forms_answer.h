// The forms of a word's verbs and adjectives, as JSON: the answer of /api/forms.
#pragma once

#include <string>
#include <string_view>

#include "query/word_forms.h"

namespace zelk {

// {"word": WORD, "columns": ["plain", "negative", "polite", "polite negative"],
//  "forms": [{"headword": "書く", "reading": "かく", "kind": "v5k",
//             "rows": [{"name": "past", "cells": [{"form": "書いた", "reading": "かいた"},
//                                                 null, ...]}, ...]}, ...]}
// over FormsOfWord of word (UTF-8 as the client sent it, EUC-JP as
// searched). A cell without a form is null; "reading" is left out where
// the headword has none. With reading not empty, only the words of that
// reading.
std::string FormsJson(const SearchFunction& search, std::string_view word_utf8,
                      std::string_view word_euc, std::string_view reading_euc);

}  // namespace zelk
