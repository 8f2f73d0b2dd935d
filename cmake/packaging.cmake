# The Debian package: `cpack -G DEB` in the build folder makes hexwrite_VERSION_ARCH.deb from the
# install rules, installed under /usr. The programs find the run-time files there through
# ../share/hexwrite from their own folder, whatever prefix the build was configured with.
set(CPACK_PACKAGE_NAME hexwrite)
set(CPACK_PACKAGE_VENDOR "hexwrite developers")
set(CPACK_PACKAGE_CONTACT "hexwrite developers <hexwrite@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text entry by steering a pointer over a plane of hexagons")
set(CPACK_PACKAGE_DESCRIPTION
    "hex writes text with a pointing device alone, with no click and no
dwell: the pointer steers a plane of hexagons under a fixed cursor, and
crossing into neighbouring hexagons picks letters, pulled towards likely
words by a language model. With it come hexmodel (builds language
models), hexsim (a simulated writer), hexplot (draws session logs) and
hex-grains (renders the sound mode's grains).")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link (the graphics library, the C and C++ run-time) are found with
# their versions by dpkg-shlibdeps (dpkg-dev), or named here without it; the X Test library is
# and the shared-memory extension library are named always.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxtst6, libxext6")
find_program(HEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HEX_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", liballegro4.4, libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
