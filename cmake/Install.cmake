# Installation (cmake --install, with --prefix and DESTDIR) and the packages
# CPack builds from it: a Debian package and a tarball.
#
#   bin/kez, bin/kezcat                          the programs
#   share/man/man1/kez.1, share/man/man1/kezcat.1,
#   share/man/man5/kez.5                         the manual pages
#   share/kez/kez.lng                            the sample dictionary, which
#                                                kezcat finds from bin/
#   share/doc/kez/README.md                      the README
#   share/bash-completion/completions/kez,
#   share/bash-completion/completions/kezcat     bash completion

include(GNUInstallDirs)

install(TARGETS kez kezcat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/kez.1 man/kezcat.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/kez.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES kez.lng DESTINATION ${CMAKE_INSTALL_DATADIR}/kez)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES completion/kez.bash RENAME kez
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES completion/kezcat.bash RENAME kezcat
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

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
  "joins up when the input is cut at line ends (for GNU parallel). A sample\n"
  "dictionary is included.")

include(CPack)
