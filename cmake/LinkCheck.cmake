# Two checks keep every target's declared links what its code uses:
# - add_link_check(target): the target linked whole into a small program
#   with only what it declares, so a call into an undeclared area or
#   library fails to link;
# - check_declared_links(folders...): once the targets of those folders are
#   built, a declared link none of a target's objects calls into fails the
#   build (cmake/CheckLinks.cmake). Libraries named by a plain name (the
#   system's dl) are not checked.

function(add_link_check target)
  add_executable(${target}_linkcheck ${PROJECT_SOURCE_DIR}/cmake/LinkCheckMain.cpp)
  set_target_properties(${target}_linkcheck PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${target}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
endfunction()

# Targets defined in a folder and the folders below it.
function(targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The dependencies a link item declares, appended to `out`, with the files
# each stands for set as `files_<id>` in the caller's `declarations`. An
# interface library of ours (an umbrella) declares each of its members.
function(declared_dependencies item out)
  set(names ${${out}})
  set(text "${declarations}")
  if(TARGET ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    get_target_property(type ${item} TYPE)
    get_target_property(imported ${item} IMPORTED)
    set(files)
    if(type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
      get_target_property(members ${item} INTERFACE_LINK_LIBRARIES)
      foreach(member IN LISTS members)
        declared_dependencies(${member} names)
      endforeach()
      set(text "${declarations}")
    elseif(type STREQUAL "INTERFACE_LIBRARY")
      # A package found through pkg-config: the libraries it names.
      get_target_property(paths ${item} INTERFACE_LINK_LIBRARIES)
      foreach(path IN LISTS paths)
        if(IS_ABSOLUTE "${path}")
          list(APPEND files ${path})
        endif()
      endforeach()
    elseif(NOT type STREQUAL "OBJECT_LIBRARY")
      set(files "$<TARGET_FILE:${item}>")
    endif()
    if(files)
      string(MAKE_C_IDENTIFIER "${item}" id)
      list(APPEND names ${item})
      string(APPEND text "set(files_${id} \"${files}\")\n")
    endif()
  endif()
  set(${out} ${names} PARENT_SCOPE)
  set(declarations "${text}" PARENT_SCOPE)
endfunction()

function(check_declared_links)
  set(targets)
  foreach(dir IN LISTS ARGN)
    targets_below(${dir} found)
    list(APPEND targets ${found})
  endforeach()
  set(declarations "")
  set(checked)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$"
       OR target MATCHES "_linkcheck$")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(dependencies)
    foreach(item IN LISTS links)
      declared_dependencies(${item} dependencies)
    endforeach()
    string(MAKE_C_IDENTIFIER "${target}" id)
    string(APPEND declarations "set(objects_${id} \"$<TARGET_OBJECTS:${target}>\")\n"
                               "set(links_${id} \"${dependencies}\")\n")
    list(APPEND checked ${target})
  endforeach()
  string(APPEND declarations "set(checked_targets \"${checked}\")\n")
  set(file ${CMAKE_BINARY_DIR}/link_declarations.cmake)
  file(GENERATE OUTPUT ${file} CONTENT "${declarations}")
  set(stamp ${CMAKE_BINARY_DIR}/link_check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDECLARATIONS=${file} -DWORK=${CMAKE_BINARY_DIR}/link_check
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLinks.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked} ${file} ${PROJECT_SOURCE_DIR}/cmake/CheckLinks.cmake
    COMMENT "Checking that every target uses what it links" VERBATIM)
  add_custom_target(check_links ALL DEPENDS ${stamp})
endfunction()
