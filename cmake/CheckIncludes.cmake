# The include-rule test: every header and source of a folder of the layer table includes only
# headers of folders that its folder may see (see QuarvelLayers.cmake). Lists each file that breaks
# the rule and fails when there is one.
#   cmake -DSOURCE_DIR=<checkout> -P cmake/CheckIncludes.cmake

cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<checkout>")
endif()
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
include(QuarvelLayerRules)
include(QuarvelLayers)

get_property(layers GLOBAL PROPERTY QUARVEL_LAYERS)

# The folder of the layer table that a file belongs to: the longest folder of the table that
# holds it, so client/things/proto counts as client/things and client/main.cpp as client.
function(owning_layer path out)
  set(best "")
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    string(LENGTH "${best}" best_length)
    if(head STREQUAL layer AND length GREATER best_length)
      string(SUBSTRING "${path}" ${length} 1 next)
      if(next STREQUAL "/")
        set(best ${layer})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(problems)
set(checked 0)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/framework/*.h ${SOURCE_DIR}/framework/*.cpp
  ${SOURCE_DIR}/client/*.h ${SOURCE_DIR}/client/*.cpp)
foreach(file IN LISTS files)
  get_filename_component(directory ${file} DIRECTORY)
  if(directory STREQUAL "framework")
    continue() # the program-wide enumerations, which include nothing of ours
  endif()
  owning_layer(${file} layer)
  if(NOT layer)
    list(APPEND problems "${file}: its folder has no line in cmake/QuarvelLayers.cmake")
    continue()
  endif()
  if(file MATCHES "\\.h$")
    quarvel_layer_header_view(${layer} view)
    set(kind "a header")
  else()
    quarvel_layer_source_view(${layer} view)
    set(kind "a source")
  endif()

  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](framework|client)/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
    get_filename_component(included_directory ${included} DIRECTORY)
    if(included_directory STREQUAL "framework")
      continue()
    endif()
    owning_layer(${included} included_layer)
    # The binder's templates are for the files that register bindings: a header that included
    # them would hand them to every file that sees an object class.
    if(kind STREQUAL "a header" AND included STREQUAL "framework/luaengine/luabinder.h")
      list(APPEND problems "${file}: includes ${included}, which only sources that register bindings may include")
    endif()
    if(NOT included_layer)
      list(APPEND problems "${file}: includes ${included}, which is in no folder of cmake/QuarvelLayers.cmake")
    elseif(NOT included_layer IN_LIST view)
      list(APPEND problems "${file}: includes ${included}, but ${kind} of ${layer} may not see ${included_layer}")
    endif()
  endforeach()
endforeach()

list(LENGTH problems count)
if(count GREATER 0)
  foreach(problem IN LISTS problems)
    message(NOTICE "${problem}")
  endforeach()
  message(FATAL_ERROR "${count} include(s) break the layering")
endif()
message(STATUS "${checked} files keep to the layering")
