# Areas of the platform layer: one static library each, declaring the areas
# and libraries it uses. Besides the link checks of every target
# (LinkCheck.cmake), an include check (built with everything) refuses an
# include of an undeclared area, of another area's private header (*_p.h),
# or of any folder above the platform layer.
include(${PROJECT_SOURCE_DIR}/cmake/LinkCheck.cmake)

function(platform_area name)
  cmake_parse_arguments(AREA "" "" "SOURCES;AREAS;PUBLIC;PRIVATE" ${ARGN})
  set(target platform_${name})
  add_library(${target} STATIC ${AREA_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${PROJECT_WARNINGS})
  set(area_targets)
  foreach(area ${AREA_AREAS})
    list(APPEND area_targets platform_${area})
  endforeach()
  target_link_libraries(${target} PUBLIC ${area_targets} ${AREA_PUBLIC} PRIVATE ${AREA_PRIVATE})

  set_property(GLOBAL APPEND PROPERTY PLATFORM_AREAS ${target})
  string(REPLACE ";" "," declared "${AREA_AREAS}")
  set_property(GLOBAL APPEND PROPERTY PLATFORM_AREA_TABLE "${name}:${declared}")

  add_link_check(${target})
endfunction()

# The platform areas a target links, directly or through targets of ours.
function(linked_areas target out)
  set(areas)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(item IN LISTS links)
    if(item MATCHES "^platform_(.+)$" AND TARGET ${item})
      list(APPEND areas ${CMAKE_MATCH_1})
    elseif(TARGET ${item})
      get_target_property(imported ${item} IMPORTED)
      if(NOT imported)
        linked_areas(${item} more)
        list(APPEND areas ${more})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES areas)
  set(${out} ${areas} PARENT_SCOPE)
endfunction()

# The include check over the whole tree; call once every target is declared,
# naming each folder above the platform layer with its target
# ("engine=engine").
function(platform_check_includes)
  get_property(table GLOBAL PROPERTY PLATFORM_AREA_TABLE)
  string(REPLACE ";" "|" table "${table}")
  set(folders)
  foreach(pair IN LISTS ARGN)
    string(REGEX MATCH "^(.+)=(.+)$" _ "${pair}")
    linked_areas(${CMAKE_MATCH_2} areas)
    string(REPLACE ";" "," areas "${areas}")
    list(APPEND folders "${CMAKE_MATCH_1}:${areas}")
  endforeach()
  string(REPLACE ";" "|" folders "${folders}")
  get_target_property(widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER widget_dirs INCLUDE REGEX "/QtWidgets$")
  # The tests plant faults against the same tables.
  set_property(GLOBAL PROPERTY INCLUDE_CHECK_ARGUMENTS
               "-DAREAS=${table}" "-DFOLDERS=${folders}" "-DWIDGETS=${widget_dirs}")
  add_custom_target(check_includes ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DAREAS=${table}" "-DFOLDERS=${folders}"
            "-DWIDGETS=${widget_dirs}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking includes across the layers" VERBATIM)
endfunction()
