# The program's layers, lowest first. Each layer is a target whose include
# path is a view of the source tree holding only its own folder and the
# folders of the layers below it, so that an engine file that includes a
# header of a layer above it (or a Qt Widgets header: the engine links no
# Qt) fails to compile:
#
#   platform (interfaces, POSIX and headless implementations)
#   core < joblog < coverage < jobdata < quality < report     the engine
#                                      < export              beside quality
#   (export sees neither quality nor report; report and quality do not
#   see export)
#   platform/qt                                              Qt implementations
#   xml                  the XML files of the job data history (TinyXML)
#   edit                 the job data history and the edit wizard (Qt Widgets)
#   app                  the viewer: document, command line, windows (Qt Widgets)
#   setup                the language launcher, a program of its own
#
# The tools see the engine's lower layers; tests, fuzz targets and benchmarks
# see the whole tree.

set(FDAT_ENGINE_LAYERS core joblog coverage jobdata quality export report)
# Layers that stand beside each other: each sees the layers below both, not
# the other one. quality and report sit above jobdata beside export; report
# sees quality.
set(FDAT_LAYER_BESIDE_export quality)
set(FDAT_LAYER_BESIDE_quality export)
set(FDAT_LAYER_BESIDE_report export)

# fdat_layer(TARGET SEES folder...): gives TARGET the include view of the
# folders named. "platform" is the platform interfaces with their POSIX and
# headless implementations, never platform/qt, which is named on its own.
function(fdat_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SEES")
  set(view "${CMAKE_BINARY_DIR}/include-views/${target}")
  file(REMOVE_RECURSE "${view}")
  file(MAKE_DIRECTORY "${view}/platform")
  foreach(folder IN LISTS arg_SEES)
    if(folder STREQUAL "platform")
      file(GLOB headers RELATIVE "${PROJECT_SOURCE_DIR}/platform" "${PROJECT_SOURCE_DIR}/platform/*.h")
      foreach(header IN LISTS headers)
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/platform/${header}" "${view}/platform/${header}" SYMBOLIC)
      endforeach()
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/platform/posix" "${view}/platform/posix" SYMBOLIC)
    else()
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${view}/${folder}" SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${view}")
  else()
    target_include_directories(${target} PUBLIC "${view}")
  endif()
endfunction()

# The folders a layer sees: itself and everything below it. The exports and
# the report are side by side on the job data: the report does not see the
# exports.
function(fdat_engine_layer target layer)
  set(sees platform)
  foreach(folder IN LISTS FDAT_ENGINE_LAYERS)
    if(folder IN_LIST FDAT_LAYER_BESIDE_${layer})
      continue()
    endif()
    list(APPEND sees ${folder})
    if(folder STREQUAL layer)
      break()
    endif()
  endforeach()
  if(layer STREQUAL "core")
    # The built-in English string table is compiled into the core library.
    list(APPEND sees resources)
  endif()
  fdat_layer(${target} SEES ${sees})
endfunction()
