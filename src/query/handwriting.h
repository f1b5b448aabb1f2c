// Recognising a kanji drawn by hand, stroke by stroke, with the zinnia
// recogniser and a zinnia model (Debian's tegaki-zinnia-japanese).
//
// A drawing is strokes in the order drawn, each the points of one pen
// move, in a box of width x height with (0, 0) at the top left. Limits,
// which every front end passes on (a drawing past them is refused, not
// cut): at most kMaxStrokes strokes, kMaxPoints points in all, a box side
// of at most kMaxBoxSide, and coordinates that are finite numbers within
// the box.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

constexpr std::size_t kMaxStrokes = 64;
constexpr std::size_t kMaxPoints = 2048;
constexpr int kMaxBoxSide = 10000;
constexpr std::size_t kMaxCandidates = 10;

// Debian's Japanese model, from the tegaki-zinnia-japanese package.
constexpr char kPackagedHandwritingModel[] = "/usr/share/tegaki/models/zinnia/handwriting-ja.model";

struct PenPoint {
  double x = 0;
  double y = 0;
};
using PenStroke = std::vector<PenPoint>;

struct Drawing {
  int width = 300;
  int height = 300;
  std::vector<PenStroke> strokes;
};

struct Candidate {
  std::string character;  // UTF-8
  double score = 0;       // the model's, higher is better
};

// Whether the drawing keeps to the limits above and every stroke has a
// point; false with a one-line reason otherwise.
bool CheckDrawing(const Drawing& drawing, std::string& error);

// Reads the strokes of the wire form the page sends: strokes separated by
// ";", each the numbers x,y,x,y,... of its points separated by "," (a
// number is digits with an optional fraction: "12" or "12.5"). Refuses
// anything else, and a text past the limits, before it is all read; false
// with a one-line reason.
bool ParseStrokes(std::string_view text, std::vector<PenStroke>& strokes, std::string& error);

class HandwritingRecognizer {
 public:
  HandwritingRecognizer();
  ~HandwritingRecognizer();
  HandwritingRecognizer(const HandwritingRecognizer&) = delete;
  HandwritingRecognizer& operator=(const HandwritingRecognizer&) = delete;

  // Opens a zinnia model; false with a one-line reason naming the file.
  bool Open(const std::string& model_path, std::string& error);
  bool is_open() const { return open_; }

  // The best candidates for a drawing (at most `best`, and at most
  // kMaxCandidates), best first; false with a reason for a drawing that
  // CheckDrawing refuses or when no model is open. Safe to call from
  // several threads at once.
  bool Recognize(const Drawing& drawing, std::size_t best, std::vector<Candidate>& out,
                 std::string& error) const;

 private:
  struct Zinnia;
  std::unique_ptr<Zinnia> zinnia_;
  bool open_ = false;
  mutable std::mutex mutex_;  // zinnia's recogniser is not known to be safe across threads
};

}  // namespace zelk
