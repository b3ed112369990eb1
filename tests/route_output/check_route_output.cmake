# Runs brinmesh-host's route command on the demo song and fails unless what it
# prints (line ends aside) is exactly the expected table and delay histogram:
# Linux and Windows builds must route the song identically.
# Run with -DRUN="<emulator and program, or the program>" -DOPTIONS="<route options>"
#   -DPLUGIN=<plug-in> -DOUT_DIR=<folder for the .mid files> -DEXPECTED=<file>
#   -DNATIVE_PREFIX=<what makes a path of this machine one the program understands: Z: under Wine>.
cmake_minimum_required(VERSION 3.25)
separate_arguments(run UNIX_COMMAND "${RUN}")
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${run} route ${options} --out-dir ${NATIVE_PREFIX}${OUT_DIR} ${NATIVE_PREFIX}${PLUGIN}
  OUTPUT_VARIABLE printed ERROR_VARIABLE warned RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" printed "${printed}")
file(READ ${EXPECTED} expected)
message(STATUS "route printed:\n${printed}${warned}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "route failed with ${status}")
endif()
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "route printed something else than ${EXPECTED}:\n${expected}")
endif()
