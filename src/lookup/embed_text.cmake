# Writes a C++ source that holds a text file as one string, at build time:
#   cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=FunctionName -DHEADER=path/of/header.h
#         [-DICONV=/usr/bin/iconv -DFROM=UTF-8 -DTO=EUC-JP] -P embed_text.cmake
# The function returns the file's bytes as a std::string_view in namespace
# zelk. With ICONV, the bytes are first converted from FROM to TO by that
# program, so the program that holds them needs no conversion at run time;
# a character without a TO form fails the build. The bytes are written as
# escapes, so the source is plain ASCII whatever the encoding.
get_filename_component(input_name "${INPUT}" NAME)
set(bytes_file "${INPUT}")
if(ICONV)
  set(bytes_file "${OUTPUT}.bytes")
  execute_process(COMMAND "${ICONV}" -f "${FROM}" -t "${TO}" "${INPUT}"
                  OUTPUT_FILE "${bytes_file}" ERROR_VARIABLE iconv_error RESULT_VARIABLE iconv_status)
  if(NOT iconv_status EQUAL 0)
    file(REMOVE "${bytes_file}")
    message(FATAL_ERROR "${INPUT} does not convert from ${FROM} to ${TO}: ${iconv_error}")
  endif()
endif()
file(READ "${bytes_file}" hex HEX)
if(ICONV)
  file(REMOVE "${bytes_file}")
endif()
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# 24 bytes to a source line, each as \xNN.
string(REPEAT "." 48 line_of_hex)
string(REGEX REPLACE "(${line_of_hex})" "\\1\n" lines "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" lines "${lines}")
string(REGEX REPLACE "([^\n]+)" "\n      \"\\1\"" lines "${lines}")
string(REPLACE "\n\n" "\n" lines "${lines}")
if(size EQUAL 0)
  set(lines "\"\"")
endif()
set(note "")
if(ICONV)
  set(note ", converted to ${TO}")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${input_name}${note} by embed_text.cmake; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace zelk {\n\n"
  "std::string_view ${NAME}() {\n"
  "  static const char kText[] =${lines};\n"
  "  static_assert(sizeof kText - 1 == ${size});\n"
  "  return {kText, sizeof kText - 1};\n"
  "}\n\n"
  "}  // namespace zelk\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
