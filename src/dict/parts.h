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
// thread only costs time.
template <typename Work>
void RunParts(unsigned parts, const Work& work) {
  std::vector<std::thread> threads;
  unsigned k = 1;
  for (; k < parts; ++k) {
    try {
      threads.emplace_back(work, k);
    } catch (const std::exception&) {
      break;
    }
  }
  work(0);
  for (; k < parts; ++k) work(k);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace zelk
