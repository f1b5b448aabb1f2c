// The floor of the zelk-find benchmarks: a process that opens the
// dictionary and its index files and exits, built and linked as zelk-find is.
#include <fcntl.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  for (int i = 1; i < argc; ++i)
    if (::open(argv[i], O_RDONLY | O_CLOEXEC) < 0) return 1;
  return 0;
}
