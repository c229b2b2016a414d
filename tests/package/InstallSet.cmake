# Installs the build into a scratch root as a distribution's package does
# (--prefix /usr and DESTDIR) and checks what it gets: the program and its
# helpers, the modules of the image libraries and the browser engine, the
# manual, the desktop entry with its D-Bus service, the MIME types, the
# AppStream metadata, the icons and the manual page, and nothing else.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -DBINDIR=... -DLIBDIR=...
#         -DDATADIR=... -DMANDIR=... -P InstallSet.cmake
cmake_minimum_required(VERSION 3.25)

set(root ${WORK}/root)
file(REMOVE_RECURSE ${root})
set(ENV{DESTDIR} ${root})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix /usr
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "install failed: ${errors}")
endif()

set(id com.klv.Scribora)
set(expected
  ${BINDIR}/scribora
  ${BINDIR}/scribora-page-text
  ${BINDIR}/scribora-picture-decoder
  ${LIBDIR}/scribora/libscribora-image.so
  ${LIBDIR}/scribora/libscribora-web-engine.so
  "${DATADIR}/scribora/Scribora User Manual.pdf"
  ${DATADIR}/applications/${id}.desktop
  ${DATADIR}/dbus-1/services/${id}.service
  ${DATADIR}/mime/packages/${id}.xml
  ${DATADIR}/metainfo/${id}.metainfo.xml
  ${DATADIR}/icons/hicolor/scalable/apps/${id}.svg
  ${MANDIR}/man1/scribora.1)
foreach(size 16 22 24 32 48 64 128 256 512)
  list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/${id}.png)
endforeach()
list(TRANSFORM expected PREPEND "usr/")
list(SORT expected)

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT installed)
set(problems)
set(missing ${expected})
list(REMOVE_ITEM missing ${installed})
set(extra ${installed})
list(REMOVE_ITEM extra ${expected})
if(missing)
  list(APPEND problems "not installed: ${missing}")
endif()
if(extra)
  list(APPEND problems "installed besides: ${extra}")
endif()

# The bus starts the program where it was installed.
file(STRINGS ${root}/usr/${DATADIR}/dbus-1/services/${id}.service exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=/usr/${BINDIR}/scribora")
  list(APPEND problems "the D-Bus service starts ${exec}")
endif()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Install set:\n  ${text}")
endif()
file(REMOVE_RECURSE ${root})
