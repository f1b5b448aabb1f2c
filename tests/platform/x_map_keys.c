/* Gives each named keysym a key of its own on the X display, on keys that have none. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

/* xdotool types a character that has no key by remapping a key for a
   moment; a client that looks the key up after the moment is over sees
   nothing. Keys mapped for good beforehand have no such race. */
int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x_map_keys: cannot open the display\n");
    return 1;
  }
  int min_code = 0, max_code = 0, per_key = 0;
  XDisplayKeycodes(display, &min_code, &max_code);
  KeySym* map = XGetKeyboardMapping(display, (KeyCode)min_code, max_code - min_code + 1, &per_key);
  int next = max_code;
  for (int i = 1; i < argc; ++i) {
    KeySym sym = XStringToKeysym(argv[i]);
    if (sym == NoSymbol) {
      fprintf(stderr, "x_map_keys: no keysym %s\n", argv[i]);
      return 1;
    }
    for (; next >= min_code; --next) {
      KeySym* row = map + (next - min_code) * per_key;
      int empty = 1;
      for (int k = 0; k < per_key; ++k) empty &= row[k] == NoSymbol;
      if (empty) break;
    }
    if (next < min_code) {
      fprintf(stderr, "x_map_keys: no free key for %s\n", argv[i]);
      return 1;
    }
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(display, next, 2, syms, 1);
    map[(next - min_code) * per_key] = sym;
    --next;
  }
  XSync(display, False);
  XFree(map);
  XCloseDisplay(display);
  return 0;
}
