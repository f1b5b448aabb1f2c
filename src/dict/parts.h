// Work split in parts over threads: the scan, the sort and the entry check.
#pragma once

#include <sched.h>

#include <exception>
#include <thread>
#include <vector>

namespace zelk {

// The processors this process may run on (its affinity mask), else the
// machine's count.
inline unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

// Runs work(0) to work(parts - 1) side by side, work(0) on this thread; a
// part that gets no thread is done here too, so a failure to start a
// thread only costs time. What a part throws (memory that cannot be had)
// is thrown here once every thread has ended.
template <typename Work>
void RunParts(unsigned parts, const Work& work) {
  std::vector<std::exception_ptr> failures(parts);
  auto guarded = [&work, &failures](unsigned k) {
    try {
      work(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  unsigned started = 1;  // parts 1 to started - 1 run on threads of their own
  bool room = true;
  try {
    threads.reserve(parts);
  } catch (const std::exception&) {
    room = false;
  }
  for (; room && started < parts; ++started) {
    try {
      threads.emplace_back(guarded, started);
    } catch (const std::exception&) {
      break;
    }
  }
  guarded(0);
  for (unsigned k = started; k < parts; ++k) guarded(k);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zelk
