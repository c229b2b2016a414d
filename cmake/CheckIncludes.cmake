# Include rules of the layering, checked over the whole tree at build time:
#   cmake -DROOT=<repository> -DAREAS="core:|pdf:core|text:core,pdf"
#         -DFOLDERS="engine:core,pdf|Common UI Code:core" -DWIDGETS=<Qt Widgets' header folder>
#         -P CheckIncludes.cmake
# - a platform area includes only its own headers and those of the areas it
#   declares (directly or through them), and so does each folder above the
#   platform layer (FOLDERS: the areas its target links);
# - Qt Widgets is included by the application and platform/ui alone;
# - a header named *_p.h is private to its area (and that area's tests);
# - the platform layer includes nothing of the folders above it, and the
#   shared utilities nothing of the engine, the decoders or the application,
#   the engine nothing of the PDF decoding (which builds on the engine);
# - a library's own headers are included only by the area wrapping it
#   (tests and benchmarks read PDFs with qpdf and Poppler themselves).
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" area_entries "${AREAS}")
set(known_areas)
foreach(entry IN LISTS area_entries)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${entry}")
  set(area ${CMAKE_MATCH_1})
  string(REPLACE "," ";" deps "${CMAKE_MATCH_2}")
  list(APPEND known_areas ${area})
  set(deps_${area} ${deps})
endforeach()

# The folders above the platform layer, with the areas their targets link.
string(REPLACE "|" ";" folder_entries "${FOLDERS}")
set(known_folders)
foreach(entry IN LISTS folder_entries)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${entry}")
  list(APPEND known_folders "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" folder_deps "${CMAKE_MATCH_2}")
  string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" id)
  set(folder_areas_${id} ${folder_deps})
endforeach()

# Areas reachable from each area, itself included.
foreach(area IN LISTS known_areas)
  set(reach ${area})
  set(queue ${deps_${area}})
  while(queue)
    list(POP_FRONT queue next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND queue ${deps_${next}})
    endif()
  endwhile()
  set(reach_${area} ${reach})
endforeach()
foreach(folder IN LISTS known_folders)
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set(reach)
  foreach(area IN LISTS folder_areas_${id})
    list(APPEND reach ${reach_${area}})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set(folder_reach_${id} ${reach})
endforeach()

# The area of a path below platform/: files of the folder itself and uti/
# are core; any other folder is an area of its own name (with subfolders).
function(area_of path out)
  if(path MATCHES "^platform/([^/]+)/")
    set(area ${CMAKE_MATCH_1})
    if(area STREQUAL "uti")
      set(area core)
    endif()
  else()
    set(area core)
  endif()
  set(${out} ${area} PARENT_SCOPE)
endfunction()

# Library headers and the only places that may include them.
set(library_rules
  "qpdf/=platform/pdf/"
  "poppler/=platform/pdf/"
  "poppler.h=platform/pdf/"
  "glib=platform/pdf/|platform/image/"
  "plist/=platform/[^/]+$"
  "zip.h=platform/text/"
  "zlib.h=platform/text/"
  "fontconfig/=platform/text/"
  "uchardet/=platform/text/"
  "hyphen.h=platform/text/"
  "QWebEngine=platform/web/"
  "QtWebEngine=platform/web/"
  "vips/=platform/image/"
  "lcms2=platform/image/"
  "Magick=platform/image/"
  "exiv2/=platform/image/"
  "emf2svg=platform/image/"
  "webp/=platform/image/|engine/codecs/"
  "jpeglib.h=platform/image/|engine/codecs/"
  "openjpeg=platform/image/|engine/codecs/"
  "tiffio=platform/image/|platform/pdf/|engine/codecs/"
  "jbig2=platform/pdf/"
  "png.h=platform/image/|engine/codecs/"
  "QtNetwork=platform/net/"
  "QNetwork=platform/net/"
  "QAbstractSocket=platform/net/"
  "QTcpSocket=platform/net/"
  "QHostInfo=platform/net/")

file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp
     "${ROOT}/Common UI Code/*.h" "${ROOT}/Common UI Code/*.cpp"
     ${ROOT}/engine/*.h ${ROOT}/engine/*.cpp
     ${ROOT}/pdfdecode/*.h ${ROOT}/pdfdecode/*.cpp
     ${ROOT}/app/*.h ${ROOT}/app/*.cpp
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp
     ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)

set(violations)
foreach(file IN LISTS files)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(file_area "")
  set(file_folder "")
  if(file MATCHES "^platform/")
    area_of("${file}" file_area)
    if(NOT file_area IN_LIST known_areas)
      list(APPEND violations "${file}: folder of no declared platform area")
      continue()
    endif()
  elseif(file MATCHES "^([^/]+)/")
    if(CMAKE_MATCH_1 IN_LIST known_folders)
      string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" file_folder)
    endif()
  endif()
  set(widgets_allowed FALSE)
  if(file MATCHES "^(app|platform/ui|tests|bench)/")
    set(widgets_allowed TRUE)
  endif()
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(quoted "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    if(quoted STREQUAL "\"" AND target MATCHES "^platform/")
      area_of("${target}" target_area)
      if(file_area AND NOT target_area IN_LIST reach_${file_area})
        list(APPEND violations "${file}: includes ${target} of area ${target_area}, which ${file_area} does not declare")
      elseif(file_folder AND NOT target_area IN_LIST folder_reach_${file_folder})
        list(APPEND violations "${file}: includes ${target} of area ${target_area}, which its folder's target does not link")
      endif()
      if(target MATCHES "_p\\.h$" AND NOT file_area STREQUAL target_area
         AND NOT file MATCHES "^tests/platform/${target_area}/")
        list(APPEND violations "${file}: includes ${target}, private to platform area ${target_area}")
      endif()
    elseif(quoted STREQUAL "\"")
      if(file MATCHES "^platform/" AND target MATCHES "^(engine|Common UI Code|pdfdecode|app)/")
        list(APPEND violations "${file}: the platform layer includes ${target}")
      elseif(file MATCHES "^Common UI Code/" AND target MATCHES "^(engine|pdfdecode|app)/")
        list(APPEND violations "${file}: the shared utilities include ${target}")
      elseif(file MATCHES "^engine/" AND target MATCHES "^pdfdecode/")
        list(APPEND violations "${file}: the engine includes the PDF decoding's ${target}")
      elseif(file MATCHES "^(engine|pdfdecode)/" AND target MATCHES "^app/")
        list(APPEND violations "${file}: includes the application's ${target}")
      endif()
    endif()
    if(quoted STREQUAL "<" AND NOT widgets_allowed
       AND (target MATCHES "^QtWidgets/" OR (target MATCHES "^Q" AND EXISTS "${WIDGETS}/${target}")))
      list(APPEND violations "${file}: includes the Qt Widgets header ${target}: widgets belong to app/ and platform/ui")
    endif()
    if(NOT file MATCHES "^(tests|bench)/")
      foreach(rule IN LISTS library_rules)
        string(REGEX MATCH "^([^=]+)=(.*)$" _ "${rule}")
        set(prefix "${CMAKE_MATCH_1}")
        set(allowed "${CMAKE_MATCH_2}")
        string(FIND "${target}" "${prefix}" at)
        if(at EQUAL 0 AND NOT file MATCHES "^(${allowed})")
          list(APPEND violations "${file}: includes the library header ${target} outside its platform area")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Include rules broken:\n  ${text}")
endif()
