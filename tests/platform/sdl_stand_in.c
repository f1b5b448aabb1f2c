/* A library named as SDL2 that loads but has only a few of SDL's functions,
   for the test of the viewer without a usable SDL2. */
const char* SDL_GetError(void) { return "stand-in"; }
void SDL_ClearError(void) {}
int SDL_Init(unsigned flags) { return flags ? -1 : 0; }
