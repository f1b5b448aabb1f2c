// zelk-mkfont: command-line entry (placeholder).
#include "mkfont/mkfont.h"

int main(int argc, char** argv) { return zelk::mkfont::Main(argc, argv); }
