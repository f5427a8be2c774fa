# What `cmake --install` puts beside the program, and the packages CPack makes
# of it. On Linux: the menu entry, the icon in the hicolor theme, the AppStream
# metadata, the manual page and the Debian documentation, packed as a .deb
# whose dependencies dpkg-shlibdeps computes. On Windows: a ZIP of the program
# (and an installer where NSIS is at hand).

# The program's identity towards desktops: the desktop entry's and AppStream's
# id, the icon's name. The project owns no domain, so it names none: .invalid
# can never be anybody's. The program announces the same name at start.
set(TAMSEL_APP_ID invalid.tamsel.Tamsel)
# Where software centres fetch the screenshot (docs/main-window.png) from:
# AppStream takes only web addresses. Set it where the project is published.
set(TAMSEL_SCREENSHOT_URL "https://tamsel.invalid/docs/main-window.png" CACHE STRING
  "Web address of docs/main-window.png for the AppStream metadata")

set(tamsel_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_PACKAGE_NAME tamsel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tamsel developers")
set(CPACK_PACKAGE_CONTACT "The Tamsel developers <maintainers@tamsel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the clipboard's text byte by byte")
# Lines of at most 80 characters, as Debian's package tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tamsel shows the system clipboard's plain text as a list of decimal byte"
  "values, the identifiers of every format the clipboard holds, and the text as"
  "pasted into a rich-text view."
  ""
  "It also puts onto the clipboard a text made of any byte values named as"
  "decimal codes, control characters included: 72*105*13*10 is the letters H"
  "and i followed by a carriage return and a line feed. It helps to find out"
  "exactly what programs put on, or take from, the clipboard."
  ""
  "The command line tamsel lists, reads, writes and watches every format of"
  "the clipboard byte for byte, several formats set at once.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  # The ZIP holds tamselproj.exe, the command line tamsel.exe and the licence
  # at its top, and the DLLs of the toolchain's run-time that the programs
  # import, if any. The licence
  # with Windows' line ends, as its editors and the installer show it.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  install(CODE "set(TAMSEL_EXE \"$<TARGET_FILE:tamselproj>\")
                set(TAMSEL_OBJDUMP \"${CMAKE_OBJDUMP}\")
                set(TAMSEL_STRIP \"${CMAKE_STRIP}\")
                set(TAMSEL_CXX \"${CMAKE_CXX_COMPILER}\")")
  install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallWindowsRuntime.cmake)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  find_program(TAMSEL_MAKENSIS makensis)
  if(TAMSEL_MAKENSIS)
    list(APPEND CPACK_GENERATOR NSIS)
    # A 64-bit installer for the 64-bit program: into Program Files, not (x86).
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_PACKAGE_EXECUTABLES tamselproj Tamsel)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Tamsel)
    set(CPACK_NSIS_DISPLAY_NAME Tamsel)
    set(CPACK_NSIS_PACKAGE_NAME Tamsel)
    set(CPACK_NSIS_INSTALLED_ICON_NAME tamselproj.exe)
    set(CPACK_NSIS_MUI_ICON ${tamsel_packaging}/icons/tamsel.ico)
    set(CPACK_NSIS_MUI_UNIICON ${tamsel_packaging}/icons/tamsel.ico)
    # The installer shows the licence on a page of its own before it installs.
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
  endif()
else()
  include(GNUInstallDirs)
  set(datadir ${CMAKE_INSTALL_DATADIR})
  set(gen ${PROJECT_BINARY_DIR}/packaging)

  configure_file(${tamsel_packaging}/tamsel.desktop.in ${gen}/${TAMSEL_APP_ID}.desktop @ONLY)
  configure_file(${tamsel_packaging}/tamsel.metainfo.xml.in ${gen}/${TAMSEL_APP_ID}.metainfo.xml @ONLY)
  foreach(page tamselproj tamsel)
    configure_file(${tamsel_packaging}/${page}.1.in ${gen}/${page}.1 @ONLY)
  endforeach()
  install(FILES ${gen}/${TAMSEL_APP_ID}.desktop DESTINATION ${datadir}/applications)
  install(FILES ${gen}/${TAMSEL_APP_ID}.metainfo.xml DESTINATION ${datadir}/metainfo)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${tamsel_packaging}/icons/tamsel-${size}.png
      DESTINATION ${datadir}/icons/hicolor/${size}x${size}/apps RENAME ${TAMSEL_APP_ID}.png)
  endforeach()
  install(FILES ${tamsel_packaging}/icons/tamsel.svg
    DESTINATION ${datadir}/icons/hicolor/scalable/apps RENAME ${TAMSEL_APP_ID}.svg)

  # Debian wants the manual page and the changelog compressed, without the
  # time stamp that would make every build differ.
  find_program(TAMSEL_GZIP gzip REQUIRED)
  foreach(page tamselproj tamsel)
    add_custom_command(OUTPUT ${gen}/${page}.1.gz
      COMMAND ${TAMSEL_GZIP} -9nc ${gen}/${page}.1 > ${gen}/${page}.1.gz
      DEPENDS ${gen}/${page}.1)
  endforeach()
  add_custom_command(OUTPUT ${gen}/changelog.gz
    COMMAND ${TAMSEL_GZIP} -9nc ${tamsel_packaging}/changelog > ${gen}/changelog.gz
    DEPENDS ${tamsel_packaging}/changelog)
  add_custom_target(tamsel_packaging_docs ALL DEPENDS ${gen}/tamselproj.1.gz ${gen}/tamsel.1.gz ${gen}/changelog.gz)
  install(FILES ${gen}/tamselproj.1.gz ${gen}/tamsel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${tamsel_packaging}/copyright ${gen}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The toolkit loads its X11 platform plugin at run time: no library names it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
  # Directories as Debian has them, whatever the umask of the build.
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

include(CPack)
