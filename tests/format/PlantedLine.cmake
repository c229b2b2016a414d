# The format check passes a file as clang-format writes it, and fails on
# the same file with one misformatted line planted in it, naming that line.
# Run with -DSOURCE=<source tree> -DCLANG_FORMAT=<clang-format>
# -DWORK=<scratch folder>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(copy ${WORK}/Planted.cpp)
file(COPY_FILE ${SOURCE}/platform/ChildProcess.cpp ${copy})
execute_process(COMMAND ${CLANG_FORMAT} --style=file:${SOURCE}/.clang-format -i ${copy} RESULT_VARIABLE formatted)
if(NOT formatted EQUAL 0)
  message(FATAL_ERROR "clang-format did not format ${copy}")
endif()

function(check expected_result)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env CLANG_FORMAT=${CLANG_FORMAT} ${SOURCE}/scripts/check-format ${copy}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(said "${output}" PARENT_SCOPE)
  if(expected_result STREQUAL "pass" AND NOT result EQUAL 0)
    message(FATAL_ERROR "the check refused a file as clang-format writes it:\n${output}")
  elseif(expected_result STREQUAL "fail" AND result EQUAL 0)
    message(FATAL_ERROR "the check passed a misformatted line:\n${output}")
  endif()
endfunction()

check(pass)

# The line goes after the namespace's opening line and an empty one.
file(READ ${copy} text)
set(anchor "namespace platform {\n\n")
string(FIND "${text}" "${anchor}" at)
if(at LESS 0)
  message(FATAL_ERROR "no \"namespace platform {\" in ${copy}")
endif()
string(LENGTH "${anchor}" length)
math(EXPR at "${at} + ${length}")
string(SUBSTRING "${text}" 0 ${at} before)
string(SUBSTRING "${text}" ${at} -1 after)
string(REGEX MATCHALL "\n" ends "${before}")
list(LENGTH ends planted)
math(EXPR planted "${planted} + 1")
file(WRITE ${copy} "${before}int  planted( int a ){return a ;}\n\n${after}")
check(fail)
if(NOT said MATCHES "Planted.cpp:${planted}:[0-9]+: error")
  message(FATAL_ERROR "the check did not name line ${planted}:\n${said}")
endif()
if(said MATCHES "Planted.cpp:([0-9]+):" AND NOT CMAKE_MATCH_1 EQUAL planted)
  message(FATAL_ERROR "the check named line ${CMAKE_MATCH_1} besides the planted ${planted}:\n${said}")
endif()
