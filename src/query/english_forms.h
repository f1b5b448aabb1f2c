// English words as a learner types them, read through WordNet (Debian's
// wordnet-base): the base forms of an inflected word (explained, went,
// children, better) by WordNet's own morphology, its exception lists and
// its rules of endings checked against its index, and the nouns derived
// from a verb by its derivational links (explain: explanation), through
// which a verb finds a Japanese noun used with suru.
//
// The files are mapped on the first use and searched in place (the index
// and exception files are sorted; a data line is found by its byte offset),
// so a word costs a few page reads, not a reading of the files.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// Where Debian installs WordNet's database.
constexpr char kPackagedWordNet[] = "/usr/share/wordnet";

struct EnglishForms {
  std::vector<std::string> bases;  // base forms the word inflects, not the word itself
  std::vector<std::string> nouns;       // nouns derived from the word as a verb
  std::vector<std::string> base_nouns;  // nouns derived from a base that is a verb
  bool noun = false;                    // the word itself is a noun (fish, cook)
};

class WordNet {
 public:
  // dir holds index.noun, index.verb, index.adj, data.noun, data.verb and
  // noun.exc, verb.exc, adj.exc; a missing file finds nothing.
  explicit WordNet(std::string dir);
  ~WordNet();
  WordNet(const WordNet&) = delete;
  WordNet& operator=(const WordNet&) = delete;

  // word: letters, in any case; more than one word (a phrase) finds nothing.
  EnglishForms FormsOf(std::string_view word) const;

 private:
  struct Files;
  std::string dir_;
  mutable std::unique_ptr<Files> files_;  // mapped on the first FormsOf
  const Files& files() const;
};

// WordNet as Debian installs it (or the folder in ZELK_WORDNET).
const WordNet& PackagedWordNet();

}  // namespace zelk
