# Installs the build in BUILD_DIR into the empty folder PREFIX and checks that
# the folder then holds PLUGIN and, when given, PROGRAM (runnable) side by side
# and nothing else: a host's VST folder gets what it loads and no more.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected "${PLUGIN}")
if(PROGRAM)
  list(APPEND expected "${PROGRAM}")
endif()
file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT expected)
list(SORT found)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "installed: ${found}; expected: ${expected}")
endif()

if(PROGRAM)
  execute_process(COMMAND test -f "${PREFIX}/${PROGRAM}" -a -x "${PREFIX}/${PROGRAM}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} is not installed as a program")
  endif()
endif()
