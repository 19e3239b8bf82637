# `cmake --install` into any prefix, and the Debian package (tools/package.sh) made from the same
# rules. The binary finds its data through the relative path from its own directory, so an
# installed tree can be moved or mounted read-only.
include(GNUInstallDirs)

set(CATJAR_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING "Where the catjar binary goes, under the prefix")
set(CATJAR_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/catjar" CACHE STRING
    "Where the read-only data/, assets/ and dist/ go, under the prefix")
file(RELATIVE_PATH CATJAR_INSTALL_DATA_RELATIVE "/prefix/${CATJAR_INSTALL_BINDIR}" "/prefix/${CATJAR_INSTALL_DATADIR}")

set(CATJAR_APP_ID "io.github.catjar.catjar")

function(catjar_install_rules)
    install(TARGETS catjar RUNTIME DESTINATION ${CATJAR_INSTALL_BINDIR})
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CATJAR_INSTALL_DATADIR}/data
            FILES_MATCHING PATTERN "*.json")
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CATJAR_INSTALL_DATADIR}/assets)
    install(FILES ${CMAKE_SOURCE_DIR}/dist/catjar.png DESTINATION ${CATJAR_INSTALL_DATADIR}/dist)

    install(FILES ${CMAKE_SOURCE_DIR}/dist/catjar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_SOURCE_DIR}/dist/catjar.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
            RENAME ${CATJAR_APP_ID}.metainfo.xml)
    foreach(size 16 32 48 64 128 256 512)
        install(FILES ${CMAKE_SOURCE_DIR}/dist/icons/${size}x${size}/catjar.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()

    # The manual page, made from the built binary's --help.
    set(man ${CMAKE_BINARY_DIR}/catjar.6)
    add_custom_command(OUTPUT ${man}.gz
        COMMAND ${CMAKE_SOURCE_DIR}/tools/make_manpage.sh $<TARGET_FILE:catjar> ${man}
        COMMAND gzip -9nf ${man}
        DEPENDS catjar ${CMAKE_SOURCE_DIR}/tools/make_manpage.sh
        COMMENT "Writing the catjar(6) manual page from --help")
    add_custom_target(catjar_manpage ALL DEPENDS ${man}.gz)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endfunction()

function(catjar_package_rules)
    set(CPACK_GENERATOR "DEB")
    set(CPACK_PACKAGE_NAME "catjar")
    set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
    set(CPACK_PACKAGE_VENDOR "The CatJar developers")
    set(CPACK_PACKAGE_CONTACT "The CatJar developers <catjar@localhost>")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drop-and-merge puzzle game with a cat and a jar")
    set(CPACK_PACKAGE_DESCRIPTION
        "A cat at the top of a jar holds the next piece: aim, drop, and two equal pieces that\n touch merge into the next of twelve levels, under real 2D physics.")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set(CPACK_STRIP_FILES ON)
    set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
    set(CPACK_DEBIAN_PACKAGE_SECTION "games")
    set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://catjar.github.io/")
    # Shared-library dependencies come from dpkg-shlibdeps on the built binary (the packages it
    # links); what it opens at run time is named here: the fonts, and SDL_mixer, opened with the
    # sound device.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libsdl2-mixer-2.0-0, fonts-noto-color-emoji, fonts-quicksand, fonts-dejavu-core")
    include(CPack)
endfunction()
