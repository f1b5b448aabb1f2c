// The floor of the zelk-find benchmark: a process that opens the dictionary
// and its index and exits, built and linked as zelk-find is.
#include <fcntl.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  return ::open(argv[1], O_RDONLY | O_CLOEXEC) < 0 || ::open(argv[2], O_RDONLY | O_CLOEXEC) < 0;
}
