# Refuses a declared link that is not used, checked over the program's own
# targets once they are built:
#   cmake -DDECLARATIONS=<file written by check_declared_links()> -DWORK=<folder> -P CheckLinks.cmake
# A target uses a dependency when its objects leave undefined a symbol the
# dependency defines (a library's exported symbols, an archive's global
# ones). The declarations file sets `checked_targets`, and for each target
# `objects_<id>` and `links_<id>` (dependency names), and for each
# dependency `files_<id>`.
cmake_minimum_required(VERSION 3.25)
include(${DECLARATIONS})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
find_program(NM nm REQUIRED)
find_program(SORT sort REQUIRED)
find_program(COMM comm REQUIRED)

# The sorted symbol names nm gives with ARGS for FILES, into a file.
function(symbols out)
  cmake_parse_arguments(S "" "" "ARGS;FILES" ${ARGN})
  execute_process(COMMAND ${NM} ${S_ARGS} --format=just-symbols ${S_FILES}
                  COMMAND ${SORT} -u
                  OUTPUT_FILE ${out} RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "nm failed on ${S_FILES}: ${errors}")
  endif()
endfunction()

# The symbols a dependency's files define, listed once per run.
function(defined_symbols id out)
  set(file ${WORK}/defined-${id})
  if(NOT EXISTS ${file})
    set(archives)
    set(libraries)
    foreach(path IN LISTS files_${id})
      if(path MATCHES "\\.a$")
        list(APPEND archives ${path})
      else()
        list(APPEND libraries ${path})
      endif()
    endforeach()
    set(parts)
    if(archives)
      symbols(${file}.a ARGS --defined-only --extern-only FILES ${archives})
      list(APPEND parts ${file}.a)
    endif()
    if(libraries)
      symbols(${file}.so ARGS -D --defined-only --without-symbol-versions FILES ${libraries})
      list(APPEND parts ${file}.so)
    endif()
    execute_process(COMMAND ${SORT} -u -o ${file} ${parts} /dev/null)
  endif()
  set(${out} ${file} PARENT_SCOPE)
endfunction()

set(violations)
foreach(target IN LISTS checked_targets)
  string(MAKE_C_IDENTIFIER "${target}" tid)
  set(undefined ${WORK}/undefined-${tid})
  symbols(${undefined}.all ARGS -u FILES ${objects_${tid}})
  symbols(${undefined}.own ARGS --defined-only FILES ${objects_${tid}})
  execute_process(COMMAND ${COMM} -23 ${undefined}.all ${undefined}.own OUTPUT_FILE ${undefined})
  foreach(dependency IN LISTS links_${tid})
    string(MAKE_C_IDENTIFIER "${dependency}" did)
    defined_symbols(${did} defined)
    execute_process(COMMAND ${COMM} -12 ${undefined} ${defined} OUTPUT_VARIABLE used)
    if(used STREQUAL "")
      list(APPEND violations "${target} links ${dependency}, which it does not use")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Declared links not used:\n  ${text}")
endif()
