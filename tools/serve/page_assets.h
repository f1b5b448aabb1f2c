// The page's files, compiled into the program from tools/serve/page.
#pragma once

#include <string_view>

namespace zelk {

struct PageAsset {
  std::string_view path;          // "/", "/zelk.js", "/zelk.css"
  std::string_view content_type;
  std::string_view body;
  std::string_view etag;          // a quoted hash of the body
};

// The asset served at a decoded path, or null.
const PageAsset* FindPageAsset(std::string_view path);

}  // namespace zelk
