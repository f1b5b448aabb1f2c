// The SDL2 window screen (placeholder).
