# utf8proc, the Unicode data of text mode (categories, simple case mappings,
# normalisation and case folding): the target kez_utf8proc.
#
# Found through pkg-config ("libutf8proc") when it is there, else where the
# compiler finds utf8proc.h and the library. utf8proc is always linked
# dynamically: the package depends on the system's.

# The shared library only, on either path: nothing of utf8proc is copied into
# the programs.
set(_kez_library_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
set(CMAKE_FIND_LIBRARY_SUFFIXES ${CMAKE_SHARED_LIBRARY_SUFFIX})
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(UTF8PROC QUIET IMPORTED_TARGET libutf8proc)
endif()

add_library(kez_utf8proc INTERFACE)
if(TARGET PkgConfig::UTF8PROC)
  set(_kez_utf8proc_how "pkg-config, ${UTF8PROC_LINK_LIBRARIES}")
  target_link_libraries(kez_utf8proc INTERFACE PkgConfig::UTF8PROC)
else()
  find_path(KEZ_UTF8PROC_INCLUDE_DIR utf8proc.h)
  find_library(KEZ_UTF8PROC_LIBRARY utf8proc)
  if(NOT KEZ_UTF8PROC_INCLUDE_DIR OR NOT KEZ_UTF8PROC_LIBRARY)
    message(FATAL_ERROR "utf8proc was not found (Debian: apt-get install libutf8proc-dev)")
  endif()
  set(_kez_utf8proc_how "${KEZ_UTF8PROC_LIBRARY}")
  target_include_directories(kez_utf8proc SYSTEM INTERFACE ${KEZ_UTF8PROC_INCLUDE_DIR})
  target_link_libraries(kez_utf8proc INTERFACE ${KEZ_UTF8PROC_LIBRARY})
endif()
set(CMAKE_FIND_LIBRARY_SUFFIXES ${_kez_library_suffixes})
message(STATUS "Unicode: utf8proc (${_kez_utf8proc_how})")
