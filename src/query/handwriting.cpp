// The drawing's limits and wire form, and zinnia behind them.
#include "query/handwriting.h"

#include <zinnia.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace zelk {

namespace {

// Reads an unsigned decimal at text[i] and leaves i on the first character after it; "12.5" gives
// 12, then adds 5 * 0.1. A sign, an exponent or a leading point is refused, as a digit must come
// first. On failure out is untouched, but i may already have moved.
bool ReadNumber(std::string_view text, std::size_t& i, double& out) {
  const std::size_t start = i;
  double value = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6) {
    value = value * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  // The loop stops after six digits, so a digit still waiting here means a seventh: "1234567" is
  // refused, not split in two.
  if (digits == 0 || (i < text.size() && text[i] >= '0' && text[i] <= '9')) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    double scale = 0.1;
    std::size_t decimals = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (++decimals > 6) return false;
      value += (text[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
    if (decimals == 0) return false;
  }
  out = value;
  return i > start;
}

}  // namespace

// The box is checked first because the points are then measured against it. error is written only
// on refusal.
bool CheckDrawing(const Drawing& d, std::string& error) {
  if (d.width < 1 || d.height < 1 || d.width > kMaxBoxSide || d.height > kMaxBoxSide) {
    error = "the box is 1 to " + std::to_string(kMaxBoxSide) + " points a side";
    return false;
  }
  if (d.strokes.empty()) {
    error = "no stroke drawn";
    return false;
  }
  if (d.strokes.size() > kMaxStrokes) {
    error = "at most " + std::to_string(kMaxStrokes) + " strokes";
    return false;
  }
  std::size_t points = 0;
  for (const PenStroke& s : d.strokes) {
    if (s.empty()) {
      error = "a stroke without a point";
      return false;
    }
    // The total is checked before this stroke's points are looked at, so an oversized stroke costs
    // no walk over it.
    points += s.size();
    if (points > kMaxPoints) {
      error = "at most " + std::to_string(kMaxPoints) + " points in all";
      return false;
    }
    for (const PenPoint& p : s) {
      // NaN compares false with everything, so the range tests alone would let it through. The
      // edges count as inside: x may equal the width.
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.y < 0 || p.x > d.width ||
          p.y > d.height) {
        error = "a point outside the box or not a number";
        return false;
      }
    }
  }
  return true;
}

// One turn of the loop reads one point and the separator after it: "1,2,3,4;5,6" gives a stroke of
// two points and one of a single point. Empty text and a closing "," or ";" are refused, since a
// number must follow. The box is not known here; CheckDrawing compares the points with it.
bool ParseStrokes(std::string_view text, std::vector<PenStroke>& strokes, std::string& error) {
  strokes.clear();
  std::size_t points = 0;
  std::size_t i = 0;
  PenStroke stroke;
  while (true) {
    PenPoint p;
    const bool x = ReadNumber(text, i, p.x);
    const bool comma = x && i < text.size() && text[i] == ',';
    if (comma) ++i;
    if (!x || !comma || !ReadNumber(text, i, p.y)) {
      error = "strokes are x,y,x,y,... numbers, strokes separated by ';'";
      strokes.clear();
      return false;
    }
    if (++points > kMaxPoints) {
      error = "at most " + std::to_string(kMaxPoints) + " points in all";
      strokes.clear();
      return false;
    }
    stroke.push_back(p);
    if (i == text.size()) break;
    if (text[i] == ';') {
      strokes.push_back(std::move(stroke));
      // A moved-from vector has no specified content, so it is emptied before the next stroke.
      stroke.clear();
      // A ";" promises another stroke, so kMaxStrokes finished ones at this point already mean one
      // too many.
      if (strokes.size() >= kMaxStrokes) {
        error = "at most " + std::to_string(kMaxStrokes) + " strokes";
        strokes.clear();
        return false;
      }
    } else if (text[i] != ',') {
      error = "strokes are x,y,x,y,... numbers, strokes separated by ';'";
      strokes.clear();
      return false;
    }
    ++i;
  }
  // The last stroke has no ";" after it; it holds at least the point just read.
  strokes.push_back(std::move(stroke));
  return true;
}

struct HandwritingRecognizer::Zinnia {
  std::unique_ptr<zinnia::Recognizer> recognizer{zinnia::Recognizer::create()};
};

HandwritingRecognizer::HandwritingRecognizer() : zinnia_(std::make_unique<Zinnia>()) {}
// Defaulted here, where Zinnia is a complete type, as the unique_ptr needs to delete it.
HandwritingRecognizer::~HandwritingRecognizer() = default;

bool HandwritingRecognizer::Open(const std::string& path, std::string& error) {
  std::lock_guard lock(mutex_);
  // Cleared first, so a failed reopening leaves no model open.
  open_ = false;
  // zinnia maps the file and takes anything: a folder or a missing file is
  // told apart here, with the system's words.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + ": not a handwriting model (not an ordinary file)";
    return false;
  }
  if (!zinnia_->recognizer->open(path.c_str())) {
    error = path + ": not a handwriting model (" + zinnia_->recognizer->what() + ")";
    return false;
  }
  open_ = true;
  return true;
}

bool HandwritingRecognizer::Recognize(const Drawing& d, std::size_t best, std::vector<Candidate>& out,
                                      std::string& error) const {
  out.clear();
  if (!open_) {
    error = "no handwriting model";
    return false;
  }
  if (!CheckDrawing(d, error)) return false;
  std::unique_ptr<zinnia::Character> c(zinnia::Character::create());
  c->set_width(static_cast<std::size_t>(d.width));
  c->set_height(static_cast<std::size_t>(d.height));
  for (std::size_t s = 0; s < d.strokes.size(); ++s)
    for (const PenPoint& p : d.strokes[s])
      c->add(s, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  best = std::min(best, kMaxCandidates);
  // Held until the return, so the result is read and freed under the lock too; the drawing was
  // checked and copied before it.
  std::lock_guard lock(mutex_);
  std::unique_ptr<zinnia::Result> result(zinnia_->recognizer->classify(*c, best));
  if (!result) return true;  // nothing the model knows
  for (std::size_t i = 0; i < result->size(); ++i) out.push_back({result->value(i), result->score(i)});
  return true;
}

}  // namespace zelk
