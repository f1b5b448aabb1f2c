// Key bytes that the prompts of the search loop and of paging act on.
#pragma once

namespace zelk {

constexpr int kEscapeKey = 27;
constexpr int kSpaceKey = 0x20;

// Scan codes, the byte after the zero of an extended key.
constexpr int kScanUp = 0x48;    // Up arrow
constexpr int kScanPgUp = 0x49;  // Page Up
constexpr int kScanDown = 0x50;  // Down arrow
constexpr int kScanPgDn = 0x51;  // Page Down

}  // namespace zelk
