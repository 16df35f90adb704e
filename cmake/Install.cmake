# Installation (cmake --install, with --prefix and DESTDIR) and the packages
# CPack builds from it: a Debian package and a tarball.
#
#   bin/kez, bin/kezcat, bin/kezdict, bin/kezd   the programs
#   share/man/man1/kez.1.gz, share/man/man1/kezcat.1.gz,
#   share/man/man1/kezdict.1.gz,
#   share/man/man5/kez.5.gz,
#   share/man/man8/kezd.8.gz                     the manual pages
#   lib/systemd/system/kezd.service              kezd's systemd unit
#                                                (packaging/), not enabled:
#                                                /usr/lib/systemd/system in the
#                                                .deb, which systemd reads on
#                                                Debian beside /lib/systemd/system
#   share/kez/kez.lng                            the sample dictionary, which
#                                                kezcat finds from bin/
#   share/doc/kez/README.md                      the README
#   share/doc/kez/copyright                      the licence (packaging/)
#   share/doc/kez/changelog.gz                   the changes (packaging/)
#   share/doc/kez/examples/story.txt,
#   share/doc/kez/examples/vulcan.lng            the files the manual's examples
#                                                use, for reading and copying
#                                                only: the programs never look
#                                                for them
#   share/bash-completion/completions/kez,
#   share/bash-completion/completions/kezcat,
#   share/bash-completion/completions/kezdict    bash completion (one file, each name)
#
# The manual pages and the change log are installed compressed as Debian
# wants them, by `gzip -9n`: best compression, and neither the file's name
# nor its time in the header, so that they are the same on every build.
# Installing stripped (`cmake --install --strip`, and the packages) also
# drops the .comment and .note sections from the programs, as dh_strip does.

include(GNUInstallDirs)

find_program(KEZ_GZIP gzip REQUIRED)
set(_kez_compressed "")
foreach(_kez_source man/kez.1 man/kezcat.1 man/kezdict.1 man/kez.5 man/kezd.8
                    packaging/changelog)
  set(_kez_copy ${CMAKE_CURRENT_BINARY_DIR}/compressed/${_kez_source})
  add_custom_command(OUTPUT ${_kez_copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${_kez_source} ${_kez_copy}
    COMMAND ${KEZ_GZIP} -9nf ${_kez_copy}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_kez_source}
    COMMENT "Compressing ${_kez_source}"
    VERBATIM)
  list(APPEND _kez_compressed ${_kez_copy}.gz)
endforeach()
# Built with the programs, so that a build of only the programs installs.
add_custom_target(kez_compressed_docs ALL DEPENDS ${_kez_compressed})
add_dependencies(kez kez_compressed_docs)
add_dependencies(kezcat kez_compressed_docs)
add_dependencies(kezdict kez_compressed_docs)
add_dependencies(kezd kez_compressed_docs)
set(_kez_compressed_dir ${CMAKE_CURRENT_BINARY_DIR}/compressed)

install(TARGETS kez kezcat kezdict kezd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "set(_kez_strip \"${CMAKE_STRIP}\")
set(_kez_bindir \"${CMAKE_INSTALL_BINDIR}\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP AND _kez_strip)
    foreach(_kez_program kez kezcat kezdict kezd)
      execute_process(
        COMMAND "${_kez_strip}" --remove-section=.comment --remove-section=.note
                "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${_kez_bindir}/${_kez_program}"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
]])
install(FILES ${_kez_compressed_dir}/man/kez.1.gz ${_kez_compressed_dir}/man/kezcat.1.gz
              ${_kez_compressed_dir}/man/kezdict.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_kez_compressed_dir}/man/kez.5.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES ${_kez_compressed_dir}/man/kezd.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
# The unit below the prefix's lib/ itself, not CMAKE_INSTALL_LIBDIR (which
# is lib/<multiarch> under /usr on Debian): where systemd looks for units,
# /usr/local/lib/systemd/system included. Its command names /usr/bin/kezd.
install(FILES packaging/kezd.service DESTINATION lib/systemd/system)
install(FILES kez.lng DESTINATION ${CMAKE_INSTALL_DATADIR}/kez)
install(FILES README.md packaging/copyright ${_kez_compressed_dir}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES story.txt vulcan.lng DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES completion/kez.bash RENAME kez
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES completion/kez.bash RENAME kezcat
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES completion/kez.bash RENAME kezdict
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

# Uninstalling: `cmake --build BUILD --target uninstall` removes the files
# the last install from BUILD put in place (install_manifest.txt, below
# DESTDIR when that is set), then those of the directories of kez's own that
# are left empty; the directories it shares with other programs (bin/,
# share/man/man1/, ...) stay.
set(_kez_own_dirs ${CMAKE_INSTALL_DATADIR}/kez ${CMAKE_INSTALL_DOCDIR}/examples
    ${CMAKE_INSTALL_DOCDIR})
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DKEZ_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          "-DKEZ_OWN_DIRS=${_kez_own_dirs}" -P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
  COMMENT "Removing what the last install put in place"
  VERBATIM)

set(CPACK_PACKAGE_NAME kez)
set(CPACK_PACKAGE_VENDOR "the kez authors")
set(CPACK_PACKAGE_CONTACT "the kez authors <kez@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KEZ_HOMEPAGE}")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

# Debian: the Depends line comes from the libraries the binaries link
# (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "kez translates text word for word through a dictionary of word pairs\n"
  "loaded from a plain text language file: words given on the command line,\n"
  "whole files or standard input, or lines typed at an interactive prompt\n"
  "with line editing, history and completion. kezcat is the same translator\n"
  "as a filter, in the manner of cat and tr: files or standard input to\n"
  "standard output, on as many threads as there are CPUs, with output that\n"
  "joins up when the input is cut at line ends (for GNU parallel). kezd\n"
  "serves the same translations over HTTP, with the API of LibreTranslate,\n"
  "on the loopback address, with a systemd unit that is not enabled. A\n"
  "sample dictionary is included.")

include(CPack)
