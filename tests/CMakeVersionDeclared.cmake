# Fails when a CMake file of the project uses a command or form that the
# CMake version it declares (cmake_minimum_required) does not have: such a
# build passes its configure on the older CMake and breaks later, in a
# command that CMake does not know. A file run on its own (cmake -P) answers
# for its own declaration; every other file for the top-level one.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The forms the project's CMake files use or may come to use, with the
# version that brought each.
set(_forms
  "string\\([ \t\n]*JSON" 3.19
  "file\\([ \t\n]*REAL_PATH" 3.19
  "file\\([ \t\n]*CHMOD" 3.19
  "cmake_language\\(" 3.18
  "cmake_path\\(" 3.20
  "IN[ \t\n]+ZIP_LISTS" 3.17
  "block\\(" 3.25
  "PROPAGATE" 3.25
  "\\$<LINK_LIBRARY:" 3.24
  "list\\([ \t\n]*TRANSFORM" 3.12
  "CONFIGURE_DEPENDS" 3.12
  "add_link_options\\(" 3.13
  "target_link_options\\(" 3.13
  "json-v1" 3.14)

function(declared_version file out)
  file(READ "${file}" _text)
  if(_text MATCHES "cmake_minimum_required\\([ \t\n]*VERSION[ \t\n]+([0-9]+\\.[0-9]+)")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

declared_version("${SOURCE_DIR}/CMakeLists.txt" _top)
if(_top STREQUAL "")
  message(FATAL_ERROR "CMakeLists.txt declares no cmake_minimum_required VERSION")
endif()

file(GLOB_RECURSE _files LIST_DIRECTORIES false
     "${SOURCE_DIR}/CMakeLists.txt" "${SOURCE_DIR}/*.cmake")
set(_faults "")
set(_checked 0)
foreach(_f ${_files})
  file(RELATIVE_PATH _rel "${SOURCE_DIR}" "${_f}")
  if(_rel MATCHES "^build/")
    continue()
  endif()
  declared_version("${_f}" _own)
  if(_own STREQUAL "")
    set(_own ${_top})
  endif()
  file(READ "${_f}" _text)
  # Comments do not count: they may name a form without using it.
  string(REGEX REPLACE "#[^\n]*" "" _text "${_text}")
  list(LENGTH _forms _n)
  math(EXPR _last "${_n} - 1")
  foreach(_i RANGE 0 ${_last} 2)
    math(EXPR _v "${_i} + 1")
    list(GET _forms ${_i} _re)
    list(GET _forms ${_v} _since)
    if(_text MATCHES "${_re}" AND _own VERSION_LESS _since)
      string(APPEND _faults "\n  ${_rel} uses '${CMAKE_MATCH_0}' (CMake ${_since}) and declares ${_own}")
    endif()
  endforeach()
  math(EXPR _checked "${_checked} + 1")
endforeach()
if(NOT _faults STREQUAL "")
  message(FATAL_ERROR "a CMake file uses more than the version it declares:${_faults}")
endif()
message(STATUS "${_checked} CMake files: each uses only what its declared version ${_top} or its own has")
