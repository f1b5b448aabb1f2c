# Fails when two object files of the program define the same function or
# variable: the same mangled name, so the same name and signature.
#
# The linker does not see such a clash when it takes members from static
# libraries: it pulls a member only for a name still undefined, so the
# second definition is never looked at and every call binds silently to
# whichever member came first. Link-time optimisation with -Wodr does not
# see it either (it compares the types of one definition's uses, and the
# member never pulled is never read). So the names are compared here, over
# every object of every library and program, before any of them is linked.
#
# Run as: cmake -DNM=nm -DFILES="a.o|b.o|..." -DSTAMP=file -P one_definition.cmake
# Weak definitions (inline functions, templates), local ones (static,
# anonymous namespaces) and each program's own main are not clashes.
if(NOT NM OR NOT FILES OR NOT STAMP)
  message(FATAL_ERROR "one_definition.cmake needs NM, FILES and STAMP")
endif()

string(REPLACE "|" ";" FILES "${FILES}")
execute_process(COMMAND ${NM} -A -g --defined-only ${FILES}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed: ${errors}")
endif()

# "FILE[:MEMBER]:ADDRESS TYPE NAME" lines; keep "NAME OBJECT" of strong
# definitions, sorted by name, so that a clash is two neighbouring lines.
string(REPLACE "\n" ";" lines "${listing}")
set(defined)
foreach(line IN LISTS lines)
  if(line MATCHES "^(.+):[0-9a-f]+ [TDBR] (.+)$")
    set(object "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(NOT name STREQUAL "main")
      list(APPEND defined "${name} ${object}")
    endif()
  endif()
endforeach()
list(SORT defined)

set(clashes "")
set(last_name "")
set(last_object "")
foreach(entry IN LISTS defined)
  string(FIND "${entry}" " " space)
  string(SUBSTRING "${entry}" 0 ${space} name)
  math(EXPR after "${space} + 1")
  string(SUBSTRING "${entry}" ${after} -1 object)
  if(name STREQUAL last_name AND NOT object STREQUAL last_object)
    string(APPEND clashes "  ${name}\n    in ${last_object}\n    and ${object}\n")
  endif()
  set(last_name "${name}")
  set(last_object "${object}")
endforeach()

if(clashes)
  message(FATAL_ERROR "Defined twice in the program (one of each must go):\n${clashes}")
endif()
file(WRITE "${STAMP}" "")
