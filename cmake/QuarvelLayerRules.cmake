# What the layer table (QuarvelLayers.cmake) means, for the build and for the include-rule test.

# quarvel_layer(<folder> [PUBLIC <folder>...] [PRIVATE <folder>...]): one line of the table.
function(quarvel_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PUBLIC;PRIVATE")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quarvel_layer(${folder}): '${ARG_UNPARSED_ARGUMENTS}' comes before PUBLIC or PRIVATE")
  endif()
  get_property(known GLOBAL PROPERTY QUARVEL_LAYERS)
  foreach(below IN LISTS ARG_PUBLIC ARG_PRIVATE)
    if(NOT below IN_LIST known)
      # Naming only folders already in the table keeps it in order and free of cycles.
      message(FATAL_ERROR "quarvel_layer(${folder}): ${below} must have its own line above this one")
    endif()
  endforeach()
  if(folder IN_LIST known)
    message(FATAL_ERROR "quarvel_layer(${folder}): the folder has a line already")
  endif()
  set_property(GLOBAL APPEND PROPERTY QUARVEL_LAYERS ${folder})
  set_property(GLOBAL PROPERTY QUARVEL_LAYER_PUBLIC_${folder} "${ARG_PUBLIC}")
  set_property(GLOBAL PROPERTY QUARVEL_LAYER_PRIVATE_${folder} "${ARG_PRIVATE}")
endfunction()

# The library of a folder: framework/<x> is fw_<x>, client/<x> is cl_<x>.
function(quarvel_layer_target folder out)
  string(REGEX REPLACE "^framework/" "fw_" name "${folder}")
  string(REGEX REPLACE "^client/" "cl_" name "${name}")
  string(REPLACE "/" "_" name "${name}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# The folders whose headers a header of <folder> may include: itself and, through its PUBLIC
# names, theirs.
function(quarvel_layer_header_view folder out)
  get_property(public GLOBAL PROPERTY QUARVEL_LAYER_PUBLIC_${folder})
  quarvel_layer_header_views("${public}" view)
  set(${out} ${folder} ${view} PARENT_SCOPE)
endfunction()

# What the headers of all the given folders may include.
function(quarvel_layer_header_views folders out)
  set(views)
  foreach(folder IN LISTS folders)
    if(folder STREQUAL "")
      continue()
    endif()
    quarvel_layer_header_view(${folder} view)
    list(APPEND views ${view})
  endforeach()
  list(REMOVE_DUPLICATES views)
  set(${out} ${views} PARENT_SCOPE)
endfunction()

# The folders whose headers a source file of <folder> may include: what its headers see and what
# the headers of its PRIVATE names see.
function(quarvel_layer_source_view folder out)
  get_property(private GLOBAL PROPERTY QUARVEL_LAYER_PRIVATE_${folder})
  quarvel_layer_header_views("${folder};${private}" view)
  set(${out} ${view} PARENT_SCOPE)
endfunction()
