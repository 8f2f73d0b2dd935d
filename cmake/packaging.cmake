# The Debian package: `cpack -G DEB` in the build folder makes hexwrite_VERSION_ARCH.deb from the
# install rules, installed under /usr. The programs find the run-time files there through
# ../share/hexwrite from their own folder, whatever prefix the build was configured with.
set(HEX_PACKAGE_MAINTAINER "hexwrite developers <hexwrite-developers@example.org>"
    CACHE STRING "Name and mail address of the Debian package's maintainer")
# The date of the package's changelog entry (RFC 5322), kept fixed so that a build repeats.
set(HEX_PACKAGE_DATE "Fri, 19 Dec 2025 12:00:00 +0000"
    CACHE STRING "Date of the package's changelog entry")

set(CPACK_PACKAGE_NAME hexwrite)
set(CPACK_PACKAGE_VENDOR "hexwrite developers")
set(CPACK_PACKAGE_CONTACT "${HEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text entry by steering a pointer over a plane of hexagons")
set(CPACK_PACKAGE_DESCRIPTION
    "hex writes text with a pointing device alone, with no click and no
dwell: the pointer steers a plane of hexagons under a fixed cursor, and
crossing into neighbouring hexagons picks letters, pulled towards likely
words by a language model. With it come hexmodel (builds language
models), hexsim (a simulated writer), hexplot (draws session logs),
hexstats (tables and figures of copy-task sessions) and hex-grains
(renders the sound mode's grains).")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link (the graphics library, the X libraries, the C and C++
# run-time) are found with their versions by dpkg-shlibdeps (dpkg-dev), or named here without
# it; hexstats needs Python with its table and plotting modules.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3, python3-pandas, python3-matplotlib")
find_program(HEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HEX_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
           ", liballegro4.4, libasound2, libx11-6, libxext6, libxtst6, libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_STRIP_FILES ON)

# /usr/share/doc/hexwrite: the copyright file, with the licences of the data the build turns
# into run-time files, and the changelog of a native package.
set(doc_dir ${CMAKE_BINARY_DIR}/package-doc)
file(READ ${CMAKE_SOURCE_DIR}/data/README.md data_sources)
string(REGEX MATCH "ISC License.*OF THIS SOFTWARE\\." word_counts_licence "${data_sources}")
# The large font's licence, from the package that installed the font file.
execute_process(COMMAND dpkg-query -S ${HEX_FONT_FILE} OUTPUT_VARIABLE font_owner
                ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE ":.*" "" font_package "${font_owner}")
set(font_licence "The font file is not from a Debian package: its licence is not known here.")
if(font_package AND EXISTS /usr/share/doc/${font_package}/copyright)
    file(READ /usr/share/doc/${font_package}/copyright font_licence)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/copyright.in ${doc_dir}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.in ${doc_dir}/changelog @ONLY)
find_program(HEX_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
                   COMMAND ${HEX_GZIP} -9 -n -c ${doc_dir}/changelog > ${doc_dir}/changelog.gz
                   DEPENDS ${doc_dir}/changelog VERBATIM)
add_custom_target(package_doc ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian tells, for information only, that this package is meant to do.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/lintian-overrides DESTINATION
        ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME hexwrite)
include(CPack)
