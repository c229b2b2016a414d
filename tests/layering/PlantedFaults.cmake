# Plants each kind of fault the layering checks refuse, in a scratch tree,
# and expects it refused with its reason; the sound variants pass.
#   cmake -DCHECKS=<cmake folder> -DWORK=<scratch folder> -DAREAS=... -DFOLDERS=...
#         -DWIDGETS=<Qt Widgets' headers> -DOBJECTS=<objects of platform_net, "|" between them>
#         -DUSED=<a library they call> -DUNUSED=<one they do not> -P PlantedFaults.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")

set(failures)

# Runs a check script with arguments; `expected` empty means it must pass,
# otherwise it must fail with that text in its message.
function(expect name expected)
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \n]+" " " output "${output}")
  if(expected STREQUAL "" AND NOT result EQUAL 0)
    list(APPEND failures "${name}: refused: ${output}")
  elseif(NOT expected STREQUAL "" AND result EQUAL 0)
    list(APPEND failures "${name}: passed, expected: ${expected}")
  elseif(NOT expected STREQUAL "")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: refused for another reason: ${output}")
    endif()
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# One file with one include in an otherwise empty tree.
function(expect_include file include expected)
  set(root ${WORK}/tree)
  file(REMOVE_RECURSE ${root})
  file(WRITE "${root}/${file}" "#include ${include}\n")
  expect("${file} including ${include}" "${expected}"
         -DROOT=${root} "-DAREAS=${AREAS}" "-DFOLDERS=${FOLDERS}" "-DWIDGETS=${WIDGETS}"
         -P ${CHECKS}/CheckIncludes.cmake)
  set(failures ${failures} PARENT_SCOPE)
endfunction()

expect_include(engine/Planted.cpp [["pdfdecode/PDFFunction.h"]] "the engine includes the PDF decoding")
expect_include(engine/Planted.cpp [["platform/net/HttpGet.h"]] "which its folder's target does not link")
expect_include("Common UI Code/Planted.cpp" [["platform/text/TextPrinter.h"]] "which its folder's target does not link")
expect_include(platform/pdf/Planted.cpp [["platform/text/TextPrinter.h"]] "which pdf does not declare")
expect_include(platform/pdf/Planted.cpp [["platform/image/Bitmap_p.h"]] "private to platform area image")
expect_include(platform/pdf/Planted.cpp [[<QWidget>]] "Qt Widgets header")
expect_include(engine/Planted.cpp [[<QApplication>]] "Qt Widgets header")
expect_include(pdfdecode/Planted.cpp [[<QtWidgets/QStyle>]] "Qt Widgets header")
expect_include(engine/Planted.cpp [[<vips/vips8>]] "outside its platform area")
expect_include(engine/Planted.cpp [["platform/image/Image.h"]] "")
expect_include(engine/Planted.cpp [[<QImage>]] "")
expect_include(app/Planted.cpp [[<QWidget>]] "")
expect_include(app/Planted.cpp [["platform/ui/DesktopServices.h"]] "")
expect_include(platform/ui/Planted.cpp [[<QApplication>]] "")

# platform_net's objects declaring one library they call or one they do not.
function(expect_link dependency files expected)
  set(declarations ${WORK}/declarations.cmake)
  file(WRITE ${declarations}
       "set(checked_targets planted)\n"
       "set(objects_planted \"${OBJECTS}\")\n"
       "set(links_planted \"${dependency}\")\n"
       "set(files_${dependency} \"${files}\")\n")
  expect("platform_net linking ${dependency}" "${expected}"
         -DDECLARATIONS=${declarations} -DWORK=${WORK}/symbols -P ${CHECKS}/CheckLinks.cmake)
  set(failures ${failures} PARENT_SCOPE)
endfunction()

expect_link(used "${USED}" "")
expect_link(unused "${UNUSED}" "planted links unused, which it does not use")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Layering checks:\n  ${text}")
endif()
