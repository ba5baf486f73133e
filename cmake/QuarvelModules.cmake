# One static library per subsystem folder. Sources are picked up from the folder itself, so adding a
# class means adding its two files; only new library links need a change to the folder's CMakeLists.txt.

set(QUARVEL_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/pch.h)

# quarvel_module(<name> [LINKS <targets>...])
# Creates the library <name> from the *.cpp files of the calling folder (not its sub-folders).
function(quarvel_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LINKS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder whose classes are still to come: its links are declared already, so users can name it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE quarvel_base ${ARG_LINKS})
  else()
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC quarvel_base ${ARG_LINKS})
    target_precompile_headers(${name} PRIVATE ${QUARVEL_PCH_HEADER})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUARVEL_MODULES ${name})
endfunction()

# Every library, in the order they were declared, for the program and the test binaries.
function(quarvel_all_modules out)
  get_property(modules GLOBAL PROPERTY QUARVEL_MODULES)
  set(${out} ${modules} PARENT_SCOPE)
endfunction()
