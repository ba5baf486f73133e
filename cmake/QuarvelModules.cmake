# One static library per subsystem folder. Sources are picked up from the folder itself, so adding a
# class means adding its two files. The folders a library builds on come from the layer table
# (QuarvelLayers.cmake); a folder's CMakeLists.txt names only the third-party libraries it uses.

set(QUARVEL_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/pch.h)

include(QuarvelLayerRules)
include(QuarvelLayers)

# quarvel_module(<name> [PUBLIC <targets>...] [PRIVATE <targets>...])
# Creates the library <name> from the *.cpp files of the calling folder (not its sub-folders),
# linked to the libraries of the folders its line in the layer table names, and to the given
# third-party targets: PUBLIC where the folder's headers include theirs, PRIVATE otherwise.
function(quarvel_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PUBLIC;PRIVATE;LINKS")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  quarvel_layer_target(${folder} expected)
  if(NOT name STREQUAL expected)
    message(FATAL_ERROR "The library of ${folder} is named ${expected}")
  endif()
  get_property(layers GLOBAL PROPERTY QUARVEL_LAYERS)
  if(NOT folder IN_LIST layers)
    message(FATAL_ERROR "${folder} needs its line in cmake/QuarvelLayers.cmake")
  endif()
  if(ARG_LINKS OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quarvel_module(${name}): name third-party libraries under PUBLIC or PRIVATE")
  endif()
  set(layer_targets)
  foreach(layer IN LISTS layers)
    quarvel_layer_target(${layer} target)
    list(APPEND layer_targets ${target})
  endforeach()
  foreach(target IN LISTS ARG_PUBLIC ARG_PRIVATE)
    if(target IN_LIST layer_targets)
      message(FATAL_ERROR "quarvel_module(${name}): ${target} is the library of a folder of the program; "
                          "name its folder in cmake/QuarvelLayers.cmake instead")
    endif()
  endforeach()

  get_property(public GLOBAL PROPERTY QUARVEL_LAYER_PUBLIC_${folder})
  get_property(private GLOBAL PROPERTY QUARVEL_LAYER_PRIVATE_${folder})
  quarvel_layer_libraries("${public}" public_layers)
  quarvel_layer_libraries("${private}" private_layers)

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder whose classes are still to come: its links are declared already, so users can name it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE quarvel_base ${public_layers} ${private_layers} ${ARG_PUBLIC} ${ARG_PRIVATE})
  else()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC quarvel_base ${public_layers} ${ARG_PUBLIC} PRIVATE ${private_layers} ${ARG_PRIVATE})
    target_precompile_headers(${name} PRIVATE ${QUARVEL_PCH_HEADER})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUARVEL_MODULES ${name})
endfunction()

# The libraries of the given folders. Folders are added in the order of the layer table, so the
# library of every folder below exists by now; a folder of the table that has no library yet is
# passed over, and what it would build on is linked in its place.
function(quarvel_layer_libraries folders out)
  set(libraries)
  foreach(folder IN LISTS folders)
    if(folder STREQUAL "")
      continue()
    endif()
    quarvel_layer_target(${folder} target)
    if(TARGET ${target})
      list(APPEND libraries ${target})
    else()
      get_property(public GLOBAL PROPERTY QUARVEL_LAYER_PUBLIC_${folder})
      get_property(private GLOBAL PROPERTY QUARVEL_LAYER_PRIVATE_${folder})
      quarvel_layer_libraries("${public};${private}" below)
      list(APPEND libraries ${below})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# The libraries that <folder>'s line in the layer table names, for a program built from that
# folder's own files (the client's entry point).
function(quarvel_layer_links folder out)
  get_property(public GLOBAL PROPERTY QUARVEL_LAYER_PUBLIC_${folder})
  get_property(private GLOBAL PROPERTY QUARVEL_LAYER_PRIVATE_${folder})
  quarvel_layer_libraries("${public};${private}" links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# Every library, in the order they were declared, for the test and benchmark binaries.
function(quarvel_all_modules out)
  get_property(modules GLOBAL PROPERTY QUARVEL_MODULES)
  set(${out} ${modules} PARENT_SCOPE)
endfunction()
