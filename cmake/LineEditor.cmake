# Line editing at the interactive prompt through libedit.
#
# KEZ_LINE_EDITOR=AUTO uses libedit when it is found, ON requires it, OFF
# builds the plain reader only. Found through pkg-config ("libedit") or else
# as the library "edit" with the header histedit.h. With KEZ_STATIC_RUNTIME
# (and no sanitizers) libedit and the libraries it needs are linked in from
# their static archives when they are all there, which keeps start-up and
# memory small; otherwise libedit is linked dynamically.

set(KEZ_LINE_EDITOR AUTO CACHE STRING
    "Line editing at the interactive prompt with libedit: AUTO, ON or OFF")
set_property(CACHE KEZ_LINE_EDITOR PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${KEZ_LINE_EDITOR}" _kez_line_editor)
if(NOT _kez_line_editor MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "KEZ_LINE_EDITOR must be AUTO, ON or OFF, not '${KEZ_LINE_EDITOR}'")
endif()

set(KEZ_HAVE_LINE_EDITOR OFF)
if(NOT _kez_line_editor STREQUAL "OFF")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(KEZ_LIBEDIT QUIET IMPORTED_TARGET libedit)
  endif()
  if(KEZ_LIBEDIT_FOUND)
    find_path(KEZ_HISTEDIT_INCLUDE_DIR histedit.h HINTS ${KEZ_LIBEDIT_INCLUDE_DIRS})
  endif()
  if(KEZ_LIBEDIT_FOUND AND KEZ_HISTEDIT_INCLUDE_DIR)
    add_library(kez_libedit INTERFACE)
    target_link_libraries(kez_libedit INTERFACE PkgConfig::KEZ_LIBEDIT)
    set(KEZ_HAVE_LINE_EDITOR ON)
    set(_kez_libedit_how "pkg-config, version ${KEZ_LIBEDIT_VERSION}")
  else()
    find_path(KEZ_HISTEDIT_INCLUDE_DIR histedit.h)
    find_library(KEZ_EDIT_LIBRARY edit)
    if(KEZ_HISTEDIT_INCLUDE_DIR AND KEZ_EDIT_LIBRARY)
      add_library(kez_libedit INTERFACE)
      target_include_directories(kez_libedit INTERFACE ${KEZ_HISTEDIT_INCLUDE_DIR})
      target_link_libraries(kez_libedit INTERFACE ${KEZ_EDIT_LIBRARY})
      set(KEZ_HAVE_LINE_EDITOR ON)
      set(_kez_libedit_how "${KEZ_EDIT_LIBRARY}")
    endif()
  endif()
  if(NOT KEZ_HAVE_LINE_EDITOR AND _kez_line_editor STREQUAL "ON")
    message(FATAL_ERROR "KEZ_LINE_EDITOR=ON, but libedit was not found "
                        "(Debian: apt-get install libedit-dev pkg-config)")
  endif()
endif()

option(KEZ_STATIC_LINE_EDITOR "Link libedit into kez from its static archive when there is one" ON)
if(KEZ_HAVE_LINE_EDITOR AND KEZ_STATIC_LINE_EDITOR AND KEZ_STATIC_RUNTIME AND NOT KEZ_SANITIZE)
  set(_kez_static_archives "")
  foreach(_kez_lib edit tinfo bsd md)
    find_library(KEZ_${_kez_lib}_ARCHIVE lib${_kez_lib}.a)
    if(KEZ_${_kez_lib}_ARCHIVE)
      list(APPEND _kez_static_archives ${KEZ_${_kez_lib}_ARCHIVE})
    endif()
  endforeach()
  list(LENGTH _kez_static_archives _kez_static_count)
  if(_kez_static_count EQUAL 4)
    add_library(kez_libedit_static INTERFACE)
    target_include_directories(kez_libedit_static INTERFACE ${KEZ_HISTEDIT_INCLUDE_DIR})
    target_link_libraries(kez_libedit_static INTERFACE ${_kez_static_archives})
    set(_kez_libedit_how "${_kez_libedit_how}, linked in statically")
    set(KEZ_LIBEDIT_TARGET kez_libedit_static)
  endif()
endif()
if(NOT KEZ_LIBEDIT_TARGET)
  set(KEZ_LIBEDIT_TARGET kez_libedit)
endif()

# The prompt reads its lines through a line source: the plain reader always,
# the line editor when libedit is there.
target_sources(kez_front PRIVATE
  src/interactive/completion.cpp
  src/interactive/line_source.cpp)
if(KEZ_HAVE_LINE_EDITOR)
  message(STATUS "Line editing at the prompt: libedit (${_kez_libedit_how})")
  target_sources(kez_front PRIVATE src/interactive/line_editor.cpp)
  target_compile_definitions(kez_front PUBLIC KEZ_HAVE_LINE_EDITOR=1)
  target_link_libraries(kez_front PRIVATE ${KEZ_LIBEDIT_TARGET})
else()
  message(STATUS "Line editing at the prompt: none (plain reader)")
endif()
