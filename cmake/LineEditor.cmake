# Line editing at the interactive prompt through GNU readline.
#
# KEZ_LINE_EDITOR=AUTO uses readline when it is found, ON requires it, OFF
# builds the plain reader only. The header readline/readline.h and the
# shared library are looked for where pkg-config ("readline") says they are,
# when it is there, and else where the compiler finds them. readline is
# always linked dynamically: the package depends on the system's.
#
# The search runs afresh on every configure, with nothing kept in the cache,
# so installing or removing libreadline-dev is noticed when cmake runs
# again. A build runs the configure again by itself when it may have
# changed: once readline is found, when its header or library changes or
# goes; while it is not, when the compiler's include directories change (as
# installing it changes them, and now and then another package).

set(KEZ_LINE_EDITOR AUTO CACHE STRING
    "Line editing at the interactive prompt with GNU readline: AUTO, ON or OFF")
set_property(CACHE KEZ_LINE_EDITOR PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${KEZ_LINE_EDITOR}" _kez_line_editor)
if(NOT _kez_line_editor MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "KEZ_LINE_EDITOR must be AUTO, ON or OFF, not '${KEZ_LINE_EDITOR}'")
endif()

set(KEZ_HAVE_LINE_EDITOR OFF)
if(NOT _kez_line_editor STREQUAL "OFF")
  set(_kez_readline_include_hint "")
  set(_kez_readline_library_hint "")
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    foreach(_kez_variable includedir libdir)
      execute_process(
        COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=${_kez_variable} readline
        OUTPUT_VARIABLE _kez_readline_${_kez_variable}
        RESULT_VARIABLE _kez_pkg_config_status
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT _kez_pkg_config_status EQUAL 0)
        set(_kez_readline_${_kez_variable} "")
      endif()
    endforeach()
    set(_kez_readline_include_hint ${_kez_readline_includedir})
    set(_kez_readline_library_hint ${_kez_readline_libdir})
  endif()
  find_path(_kez_readline_include_dir readline/readline.h
            HINTS ${_kez_readline_include_hint} NO_CACHE)
  # The shared library only: nothing of readline or of the terminal
  # libraries it needs is copied into kez.
  set(_kez_library_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${CMAKE_SHARED_LIBRARY_SUFFIX})
  find_library(_kez_readline_library readline
               HINTS ${_kez_readline_library_hint} NO_CACHE)
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${_kez_library_suffixes})

  if(_kez_readline_include_dir AND _kez_readline_library)
    set(KEZ_HAVE_LINE_EDITOR ON)
    file(STRINGS "${_kez_readline_include_dir}/readline/readline.h" _kez_readline_version
         REGEX "^#define[ \t]+RL_VERSION_(MAJOR|MINOR)[ \t]+[0-9]+")
    string(REGEX REPLACE ".*MAJOR[ \t]+([0-9]+).*MINOR[ \t]+([0-9]+).*" "\\1.\\2"
           _kez_readline_version "${_kez_readline_version}")
    set(_kez_readline_how "${_kez_readline_version}, ${_kez_readline_library}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${_kez_readline_include_dir}/readline/readline.h"
                 "${_kez_readline_library}")
    add_library(kez_readline INTERFACE)
    target_include_directories(kez_readline SYSTEM INTERFACE ${_kez_readline_include_dir})
    target_link_libraries(kez_readline INTERFACE ${_kez_readline_library})
  elseif(_kez_line_editor STREQUAL "ON")
    message(FATAL_ERROR "KEZ_LINE_EDITOR=ON, but GNU readline was not found "
                        "(Debian: apt-get install libreadline-dev)")
  else()
    # Installing it adds a directory to one of these: the build notices.
    foreach(_kez_dir ${_kez_readline_include_hint} ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
      if(IS_DIRECTORY "${_kez_dir}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_kez_dir}")
      endif()
    endforeach()
  endif()
endif()

# The prompt reads its lines through a line source: the plain reader always,
# the line editor when readline is there.
target_sources(kez_interactive PRIVATE
  src/interactive/completion.cpp
  src/interactive/line_source.cpp)
if(KEZ_HAVE_LINE_EDITOR)
  message(STATUS "Line editing at the prompt: GNU readline (${_kez_readline_how})")
  target_sources(kez_interactive PRIVATE src/interactive/line_editor.cpp)
  target_compile_definitions(kez_interactive PUBLIC KEZ_HAVE_LINE_EDITOR=1)
  target_link_libraries(kez_interactive PRIVATE kez_readline)
elseif(_kez_line_editor STREQUAL "OFF")
  message(STATUS "Line editing at the prompt: none (plain reader; KEZ_LINE_EDITOR=OFF)")
else()
  message(STATUS "Line editing at the prompt: none (plain reader); "
                 "for line editing install libreadline-dev")
endif()
