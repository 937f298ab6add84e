# Installation and the Debian package.
#
#   cmake --install build --prefix /usr      lays out every file
#   (cd build && cpack -G DEB)                builds vantorelle-updater_<version>-<release>_<arch>.deb
#   scripts/package                           the hardened build, the .deb and its checks
#
# The udev rule always goes to lib/udev/rules.d under the prefix, where udev reads it
# when the prefix is /usr or /usr/local.

include(GNUInstallDirs)

foreach(program vantorelle-updater vantorelle-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(vt_packaging ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${vt_packaging}/60-vantorelle-adapters.rules DESTINATION lib/udev/rules.d)
install(FILES ${vt_packaging}/vantorelle-updater.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vt_packaging}/vantorelle-updater.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Bitmaps of the same drawing for menus that prefer one (tools/regenerate-icons.sh).
file(GLOB vt_icon_bitmaps ${vt_packaging}/icons/*.png)
foreach(icon IN LISTS vt_icon_bitmaps)
  get_filename_component(size ${icon} NAME_WE)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME vantorelle-updater.png)
endforeach()

# Tab completion, where bash-completion loads it on a command's first Tab: one
# script for both programs.
foreach(program vantorelle-cli vantorelle-updater)
  install(FILES ${vt_packaging}/completion/vantorelle-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()
install(FILES ${vt_packaging}/invalid.vantorelle.updater.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# /usr/share/doc/vantorelle-updater: the copyright file, the package's changelog
# (cmake/PackageDocs.cmake), the README and the documents it links, in the same
# layout so that its links hold.
if(UNIX)
  set(vt_docdir ${CMAKE_INSTALL_DATADIR}/doc/vantorelle-updater)
  set(vt_doc_build ${CMAKE_BINARY_DIR}/doc)
  find_program(VT_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${vt_doc_build}/changelog.Debian.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vt_doc_build}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${vt_doc_build} -DGZIP=${VT_GZIP}
            -P ${PROJECT_SOURCE_DIR}/cmake/PackageDocs.cmake
    DEPENDS ${vt_packaging}/debian/changelog ${PROJECT_SOURCE_DIR}/cmake/PackageDocs.cmake
    COMMENT "Package documents")
  add_custom_target(package_docs ALL DEPENDS ${vt_doc_build}/changelog.Debian.gz)
  install(FILES ${vt_packaging}/debian/copyright ${PROJECT_SOURCE_DIR}/README.md ${vt_doc_build}/changelog.Debian.gz
          DESTINATION ${vt_docdir})
  file(GLOB vt_user_docs ${PROJECT_SOURCE_DIR}/docs/*.md)
  # The command-line guide links the schema of its JSON events.
  install(FILES ${vt_user_docs} ${PROJECT_SOURCE_DIR}/docs/cli-events.schema.json DESTINATION ${vt_docdir}/docs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots DESTINATION ${vt_docdir}/docs)
  install(FILES ${vt_packaging}/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vantorelle-updater)
endif()

set(CPACK_PACKAGE_NAME vantorelle-updater)
set(CPACK_PACKAGE_VENDOR "Vantorelle")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Firmware updater for Vantorelle radio-control devices")
# Lines of the long description stay under 80 columns; CPack indents them and puts
# the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Identifies a Vantorelle receiver, expander or transmitter module through one
of the three Vantorelle USB adapters and rewrites its firmware, reading every
block back to verify it.

Includes the window (vantorelle-updater), the command-line tool
(vantorelle-cli), their man pages and Tab completion, and the udev rule that
lets users open the adapters.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vantorelle maintainers <maintainers@vantorelle.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's own revision: the file is vantorelle-updater_<version>-<release>_<arch>.deb.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vantorelle.invalid/updater")
# The changelog's latest entry names the version the package is built as.
file(STRINGS ${vt_packaging}/debian/changelog vt_changelog_head LIMIT_COUNT 1)
if(NOT vt_changelog_head MATCHES "\\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\)")
  message(FATAL_ERROR "packaging/debian/changelog starts with '${vt_changelog_head}': "
                      "add an entry for ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Debian 12 runtime packages of the libraries the programs link, and the Qt
# platform plugins without which the window cannot open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 11), libgcc-s1 (>= 3.0), libftdi1-2 (>= 1.5), libusb-1.0-0 (>= 2:1.0.8), libnettle8 (>= 3.4), libqt6core6 (>= 6.4.0), libqt6gui6 (>= 6.1.2), libqt6widgets6 (>= 6.1.2), qt6-qpa-plugins")
# bash-completion loads the Tab completion installed above; without it (a minimal
# system) Tab offers nothing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${vt_packaging}/postinst ${vt_packaging}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
