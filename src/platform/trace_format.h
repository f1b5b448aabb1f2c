// The text form of one traced call, shared by the trace file and the recording screen.
#pragma once

#include <string>

namespace zelk {

// TEXT as the trace writes it: bytes 0x20 to 0x7E as they are, except the
// backslash; every other byte as \xHH.
std::string TraceText(const char* text);

std::string TraceInitgraph(int driver, int mode);
std::string TraceSetlinestyle(int style, unsigned pattern, int thickness);
std::string TraceRectangle(int left, int top, int right, int bottom);
std::string TraceOuttextxy(int x, int y, const char* text);
std::string TraceGetimage(int left, int top, int right, int bottom);
std::string TracePutimage(int x, int y, const void* buf);
std::string TraceGetch(int key);

}  // namespace zelk
