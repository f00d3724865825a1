# A Debian package of the install (`cpack -G DEB` in the build folder): the same files under /usr.
# The libraries the programs link are found by dpkg-shlibdeps; those loaded at run time (libcurl,
# libcrypto, libzip, libvorbisfile, SDL2), the script runtime's class libraries, the UI font and
# Node.js for the sample game server are named here.
set(CPACK_PACKAGE_NAME hollowmere)
set(CPACK_PACKAGE_VENDOR "Hollowmere")
# One version for the package and for `--version`: the project's.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hollowmere: the native host of the game client, with its update-server tools")
set(CPACK_PACKAGE_CONTACT "Hollowmere developers <dev@hollowmere.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
find_program(HM_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(HM_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, libssl3, libzip4, libvorbisfile3, libsdl2-2.0-0, libsdl2-ttf-2.0-0, libsdl2-image-2.0-0, libmono-2.0-1, libmono-corlib4.5-cil, mono-runtime-common, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "nodejs")
include(CPack)
