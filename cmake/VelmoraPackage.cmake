# What `cmake --install` puts beside the programs (each program installs itself in its
# own CMakeLists.txt), and the Debian package CPack makes of it: `cpack -G DEB` in the
# build folder.
include(GNUInstallDirs)

install(FILES docs/man/velmora.1 docs/man/velmora-quadros.1 docs/man/velmora-demo-db.1 docs/man/velmora-manutencao.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/guia.md docs/VORN.INI.exemplo DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The debugging symbols stay in the build folder.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <suporte@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quadros da saúde do Audesp (TCE-SP) a partir da base contábil Firebird")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The linked libraries are found by dpkg-shlibdeps; these are the runtime packages it
# cannot see (loaded at run time, or data): the "runtime" group of scripts/setup.sh.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libfbclient2, firebird3.0-server-core, libqt6svg6, qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core, fonts-liberation2, libnss3-tools")
include(CPack)
