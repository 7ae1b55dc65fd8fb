// Shows one box through the kit, as the game shows its own, so that a window
// test can hold the game's box against one whose text it knows.
// Usage: kit_message_box TEXT CAPTION
#include <cstdio>

#include "kit/kit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kit_message_box TEXT CAPTION\n");
    return 2;
  }
  ShowMessageBox(argv[1], argv[2]);
  return 0;
}
