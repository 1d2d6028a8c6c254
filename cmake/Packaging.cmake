# Installation layout and the Debian package (cpack -G DEB). The version is the project
# version, as everywhere else.
include(GNUInstallDirs)

set(SORVEX_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(SORVEX_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS sorvex-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(SORVEX_BUILD_GUI)
    install(TARGETS sorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${SORVEX_PACKAGING_DIR}/sorvex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${SORVEX_PACKAGING_DIR}/icons/sorvex-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME sorvex.png)
endforeach()
install(FILES ${SORVEX_PACKAGING_DIR}/icons/sorvex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(${SORVEX_PACKAGING_DIR}/io.github.sorvex.Sorvex.metainfo.xml
               ${SORVEX_GENERATED_DIR}/io.github.sorvex.Sorvex.metainfo.xml @ONLY)
install(FILES ${SORVEX_GENERATED_DIR}/io.github.sorvex.Sorvex.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog are installed compressed (gzip -9n: no name, no time, so
# the package is reproducible).
set(SORVEX_COMPRESSED)
foreach(doc sorvex.1 sorvex-cli.1 changelog.Debian)
    configure_file(${SORVEX_PACKAGING_DIR}/${doc} ${SORVEX_GENERATED_DIR}/${doc} @ONLY)
    add_custom_command(OUTPUT ${SORVEX_GENERATED_DIR}/${doc}.gz
        COMMAND gzip -9n -c ${SORVEX_GENERATED_DIR}/${doc} > ${SORVEX_GENERATED_DIR}/${doc}.gz
        DEPENDS ${SORVEX_GENERATED_DIR}/${doc})
    list(APPEND SORVEX_COMPRESSED ${SORVEX_GENERATED_DIR}/${doc}.gz)
endforeach()
add_custom_target(sorvex_package_docs ALL DEPENDS ${SORVEX_COMPRESSED})
install(FILES ${SORVEX_GENERATED_DIR}/sorvex.1.gz ${SORVEX_GENERATED_DIR}/sorvex-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${SORVEX_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${SORVEX_GENERATED_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Sorvex developers")
set(CPACK_PACKAGE_CONTACT "The Sorvex developers <packages@sorvex.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor where the Taobao marketplace ranks your goods")
# CPack puts the summary first and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Sorvex searches the marketplace for each of a seller's keywords page by page,
records on which page and at which position the seller's goods are shown,
sums up each search, repeats the searches on a timer and lets the seller
analyse the stored history. sorvex-cli runs the same core without a window.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded at run time, so the library scan cannot see it. The window speaks
# Chinese: Qt's own buttons and dialogs need its translations, the texts a CJK font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4 (>= 7.81), qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/deb)
include(CPack)
