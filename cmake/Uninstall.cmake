# Removes an installation: run by the uninstall target as
#
#   cmake -DKEZ_MANIFEST=install_manifest.txt -DKEZ_OWN_DIRS=DIR;... -P Uninstall.cmake
#
# Every file the manifest names is removed (below $ENV{DESTDIR} when that is
# set, as the install put it there). Then each directory of kez's own
# (KEZ_OWN_DIRS, relative to the prefix, deepest first) is removed where a
# removed file lay in it and it is left empty: the prefix is found from the
# manifest's names, so an install with another --prefix is removed the same.
# A directory that still holds something, and every directory that is not
# kez's own, stays.
if(NOT EXISTS "${KEZ_MANIFEST}")
  message(FATAL_ERROR "${KEZ_MANIFEST} does not exist: nothing was installed from this build")
endif()
file(STRINGS "${KEZ_MANIFEST}" _files)
set(_dirs "")
foreach(_file IN LISTS _files)
  set(_installed "$ENV{DESTDIR}${_file}")
  if(EXISTS "${_installed}" OR IS_SYMLINK "${_installed}")
    message(STATUS "Removing ${_installed}")
    file(REMOVE "${_installed}")
  endif()
  cmake_path(GET _file PARENT_PATH _dir)
  foreach(_own IN LISTS KEZ_OWN_DIRS)
    string(LENGTH "/${_own}" _own_length)
    string(LENGTH "${_dir}" _dir_length)
    math(EXPR _start "${_dir_length} - ${_own_length}")
    if(_start GREATER_EQUAL 0)
      string(SUBSTRING "${_dir}" ${_start} -1 _tail)
      if(_tail STREQUAL "/${_own}")
        string(SUBSTRING "${_dir}" 0 ${_start} _prefix)
        # The file's prefix: every one of kez's own directories below it.
        foreach(_each IN LISTS KEZ_OWN_DIRS)
          list(APPEND _dirs "${_prefix}/${_each}")
        endforeach()
      endif()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _dirs)
# Deepest first, so that a directory is empty once those inside it are gone.
list(SORT _dirs ORDER DESCENDING)
foreach(_dir IN LISTS _dirs)
  set(_installed "$ENV{DESTDIR}${_dir}")
  if(IS_DIRECTORY "${_installed}" AND NOT IS_SYMLINK "${_installed}")
    # rmdir removes a directory only when it is empty.
    execute_process(COMMAND rmdir -- "${_installed}" RESULT_VARIABLE _status
                    OUTPUT_QUIET ERROR_QUIET)
    if(_status EQUAL 0)
      message(STATUS "Removed ${_installed}/")
    endif()
  endif()
endforeach()
