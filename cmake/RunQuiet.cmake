# cmake -P RunQuiet.cmake -- PROGRAM ARGS...: runs the program with its standard output discarded (the
# packer names every archive it writes); a failure fails the build step with the program's errors.
set(args)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 3 ${last})
  if(NOT CMAKE_ARGV${i} STREQUAL "--")
    list(APPEND args "${CMAKE_ARGV${i}}")
  endif()
endforeach()
execute_process(COMMAND ${args} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "failed (${result}): ${args}")
endif()
