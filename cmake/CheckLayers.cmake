# The rooms of src/ from the bottom up, and the check that holds them to it: a file
# may include from its own room and from the rooms below it, never from a room above
# it or beside it. Rooms on one line sit side by side and do not include each other.
#
#   cmake -DVT_SOURCE_DIR=src -P cmake/CheckLayers.cmake
#
# Prints one line per include that breaks the order and fails when there is any.
set(VT_ROOM_ORDER
  "core files platform"  # shared state, format constants, the driver, screen and resource interfaces;
                    # files written whole; the platform's pairs (stop requests, terminal, SHA-256, sleeps)
  "link images"     # adapter link; resource store and image decoder
  "protocol"        # command frames and command exchanges
  "identify"        # identification, catalogue, image-file checks
  "flash"           # block engines, plans, read-back
  "emulator"        # the emulated adapters and device (a driver backend)
  "drivers"         # libftdi1 and D2XX backends, the driver choice
  "options run"     # the options of the command line and the windows, in one table; one run on one adapter:
                    # adapter choice, what a run means, its record
  "form station report"  # the window's behaviour without a toolkit; the production station; the report over run logs
  "cli window win32")  # front ends

if(NOT VT_SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DVT_SOURCE_DIR=<the src folder>")
endif()
file(REAL_PATH "${VT_SOURCE_DIR}" VT_SOURCE_DIR)

set(level 0)
foreach(line IN LISTS VT_ROOM_ORDER)
  string(REPLACE " " ";" rooms "${line}")
  foreach(room IN LISTS rooms)
    set(level_of_${room} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE ${VT_SOURCE_DIR} ${VT_SOURCE_DIR}/*.h ${VT_SOURCE_DIR}/*.cpp ${VT_SOURCE_DIR}/*.in)
list(SORT sources)
set(breaks 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" room "${source}")
  if(room STREQUAL source)
    continue()  # a file beside the rooms belongs to none
  endif()
  if(NOT DEFINED level_of_${room})
    message("${source}: room '${room}' is not in the order of cmake/CheckLayers.cmake")
    math(EXPR breaks "${breaks} + 1")
    continue()
  endif()
  file(STRINGS ${VT_SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/([^\"]*)\".*" "\\1;\\2" parts "${include}")
    list(GET parts 0 target)
    list(GET parts 1 header)
    if(target STREQUAL room)
      continue()
    endif()
    if(NOT DEFINED level_of_${target})
      message("${source}: includes ${target}/${header}, which is in no room of the order")
      math(EXPR breaks "${breaks} + 1")
    elseif(NOT level_of_${target} LESS level_of_${room})
      message("${source}: ${room} includes ${target}/${header} from a room that is not below it")
      math(EXPR breaks "${breaks} + 1")
    endif()
  endforeach()
endforeach()

if(breaks GREATER 0)
  message("${breaks} include(s) break the order of the rooms")
  message(FATAL_ERROR "the rooms of ${VT_SOURCE_DIR} are out of order")
endif()
list(LENGTH sources checked)
message("rooms in order: ${checked} files checked")
