# Writes a C++ source that holds a text file as one string, at build time:
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=FunctionName -DHEADER=path/of/header.h -P embed_text.cmake
# The function returns the file's bytes as a std::string_view in namespace zelk.
file(READ "${INPUT}" content)
get_filename_component(input_name "${INPUT}" NAME)
set(delimiter "zelk_text")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter )${delimiter}\"")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${input_name} by embed_text.cmake; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace zelk {\n\n"
  "std::string_view ${NAME}() {\n"
  "  static const char kText[] = R\"${delimiter}(${content})${delimiter}\";\n"
  "  return {kText, sizeof kText - 1};\n"
  "}\n\n"
  "}  // namespace zelk\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
