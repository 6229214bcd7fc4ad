# Runs one QtTest program with its results written to a file, then prints that file: on Windows
# Qt sends the results of a program to the debugger channel, which ctest never sees.
#   cmake -DPROGRAM=... -DRESULTS=... [-DEMULATOR=...] -P RunWithResultsFile.cmake
file(REMOVE "${RESULTS}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" -o "${RESULTS},txt" RESULT_VARIABLE status)
if(EXISTS "${RESULTS}")
    file(READ "${RESULTS}" text)
    message("${text}")
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
