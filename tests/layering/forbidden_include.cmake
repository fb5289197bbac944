# Passes when a source that includes HEADER does not build from the include
# roots ROOTS ("|"-separated) because HEADER is not found there, while it is
# there in UPPER_ROOT: a layer cannot reach the header of a layer it may not
# see, and nothing else (a wrong name, a broken header) passes for that.
if(NOT EXISTS "${UPPER_ROOT}/${HEADER}")
  message(FATAL_ERROR "${HEADER} is not in ${UPPER_ROOT}: the test names no real header")
endif()
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/includes.cc" "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" roots "${ROOTS}")
set(flags)
foreach(root ${roots})
  list(APPEND flags "-I${root}")
endforeach()
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} "${WORK}/includes.cc"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "${HEADER} can be included from ${ROOTS}")
endif()
string(FIND "${out}" "${HEADER}: No such file or directory" missing)
if(missing EQUAL -1)
  string(FIND "${out}" "'${HEADER}' file not found" missing)  # clang's words
endif()
if(missing EQUAL -1)
  message(FATAL_ERROR "the build failed, but not for the missing header:\n${out}")
endif()
