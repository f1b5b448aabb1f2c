// What a program's main says when an exception reaches it: one line on
// standard error and status 2, never an abort. Running out of memory, or
// of threads, is said as such; nothing else should get this far.
#pragma once

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

namespace zelk {

constexpr int kLastResortStatus = 2;

// Call only from a catch block.
inline int ReportEscaped(const char* program) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::length_error&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "%s: out of resources: %s\n", program, e.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: failed\n", program);
  }
  std::fflush(stderr);
  return kLastResortStatus;
}

}  // namespace zelk
