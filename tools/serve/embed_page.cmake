# Writes page_assets.cpp: the page's files as strings, each with its ETag
# (all UTF-8).
#   cmake -DOUTPUT=FILE.cpp -DPAGE_DIR=DIR -P embed_page.cmake
set(assets "/|index.html|text/html"
           "/zelk.js|zelk.js|text/javascript"
           "/zelk.css|zelk.css|text/css"
           "/reader.js|reader.js|text/javascript"
           "/reader.css|reader.css|text/css"
           "/kanji.js|kanji.js|text/javascript"
           "/kanji.css|kanji.css|text/css"
           "/favicon.svg|favicon.svg|image/svg+xml")
set(delimiter "zelk_page")
set(table "")
set(bodies "")
set(i 0)
foreach(asset ${assets})
  string(REPLACE "|" ";" parts "${asset}")
  list(GET parts 0 path)
  list(GET parts 1 file)
  list(GET parts 2 type)
  file(READ "${PAGE_DIR}/${file}" content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the raw-string delimiter )${delimiter}\"")
  endif()
  string(SHA256 hash "${content}")
  string(SUBSTRING "${hash}" 0 20 hash)
  string(APPEND bodies "const char kBody${i}[] = R\"${delimiter}(${content})${delimiter}\";\n")
  string(APPEND table "    {\"${path}\", \"${type}; charset=utf-8\", {kBody${i}, sizeof kBody${i} - 1}, \"\\\"${hash}\\\"\"},\n")
  math(EXPR i "${i} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from tools/serve/page by embed_page.cmake; do not edit.\n"
  "#include \"page_assets.h\"\n\n"
  "namespace zelk {\n\n"
  "namespace {\n\n"
  "${bodies}\n"
  "const PageAsset kAssets[] = {\n${table}};\n\n"
  "}  // namespace\n\n"
  "const PageAsset* FindPageAsset(std::string_view path) {\n"
  "  for (const PageAsset& a : kAssets)\n"
  "    if (a.path == path) return &a;\n"
  "  return nullptr;\n"
  "}\n\n"
  "}  // namespace zelk\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
