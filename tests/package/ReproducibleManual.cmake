# The user manual printed twice from its source, in a reproducible build
# (SOURCE_DATE_EPOCH set), is the same file, dated that time.
#   cmake -DMAKE_MANUAL=<make_manual> -DSOURCE=<manual source> -DWORK=<scratch folder>
#         -P ReproducibleManual.cmake
cmake_minimum_required(VERSION 3.25)

file(MAKE_DIRECTORY ${WORK})
set(ENV{SOURCE_DATE_EPOCH} 1700000000)
set(ENV{QT_QPA_PLATFORM} offscreen)
foreach(copy 1 2)
  execute_process(COMMAND ${MAKE_MANUAL} ${SOURCE} ${WORK}/manual-${copy}.pdf
                  RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "the manual was not printed: ${errors}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/manual-1.pdf ${WORK}/manual-2.pdf
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the manual printed twice differs")
endif()
file(READ ${WORK}/manual-1.pdf pdf)
string(FIND "${pdf}" "/CreationDate (D:20231114221320Z)" dated)
if(dated EQUAL -1)
  message(FATAL_ERROR "the manual is not dated SOURCE_DATE_EPOCH's time")
endif()
