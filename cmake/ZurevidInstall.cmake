# What `cmake --install` lays out, as the program runs from the build: the executable in bin/,
# its translations in Resources/Translations/ beside bin/ (where it looks for them), a
# freedesktop entry and icon, and the udev rule that lets the user at the seat open the monitors.
include(GNUInstallDirs)

# The udev rule from the vendor id the program is built with (ZUREVID_MAKER_VENDOR_ID).
string(TOLOWER "${ZUREVID_MAKER_VENDOR_ID}" ZUREVID_VENDOR_ID_LOWER)
set(ZUREVID_UDEV_RULE ${CMAKE_BINARY_DIR}/udev/70-zurevid-monitors.rules)
configure_file(${PROJECT_SOURCE_DIR}/resources/udev/70-zurevid-monitors.rules.in ${ZUREVID_UDEV_RULE} @ONLY)

set(ZUREVID_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Folder of the udev rule (relative: below the install prefix)")

install(DIRECTORY ${CMAKE_BINARY_DIR}/Resources/Translations/ DESTINATION Resources/Translations
        FILES_MATCHING PATTERN "*.qm")
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/zurevid.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZUREVID_UDEV_RULE} DESTINATION ${ZUREVID_UDEV_RULES_DIR})

# The entry names the executable by its installed path, known only when installing (the prefix
# may be given to `cmake --install`).
install(CODE "set(ZUREVID_DESKTOP_IN \"${PROJECT_SOURCE_DIR}/resources/desktop/zurevid.desktop.in\")
              set(ZUREVID_UDEV_RULES_DIR_CFG \"${ZUREVID_UDEV_RULES_DIR}\")")
install(CODE [[
  set(exec "${CMAKE_INSTALL_PREFIX}/bin/zurevid")
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications")
  file(READ "${ZUREVID_DESKTOP_IN}" entry)
  string(REPLACE "@ZUREVID_EXEC@" "${exec}" entry "${entry}")
  file(MAKE_DIRECTORY "${dir}")
  message(STATUS "Installing: ${dir}/zurevid.desktop")
  file(WRITE "${dir}/zurevid.desktop" "${entry}")
]])

# udev reads its rules only from a few system folders, and must be told about a new one.
install(CODE [[
  if(IS_ABSOLUTE "${ZUREVID_UDEV_RULES_DIR_CFG}")
    set(rules "$ENV{DESTDIR}${ZUREVID_UDEV_RULES_DIR_CFG}")
  else()
    set(rules "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZUREVID_UDEV_RULES_DIR_CFG}")
  endif()
  get_filename_component(rules "${rules}" ABSOLUTE)
  if(rules MATCHES "^(/etc/udev/rules.d|/usr/lib/udev/rules.d|/lib/udev/rules.d)$")
    execute_process(COMMAND udevadm control --reload-rules RESULT_VARIABLE reload)
    execute_process(COMMAND udevadm trigger --action=change --subsystem-match=hidraw --subsystem-match=usb
                    RESULT_VARIABLE trigger)
    if(NOT reload EQUAL 0 OR NOT trigger EQUAL 0)
      message(WARNING "udev did not reload its rules: unplug the monitor and plug it in again.")
    endif()
  else()
    message(STATUS "The udev rule is in ${rules}, which udev does not read: copy it to "
                   "/etc/udev/rules.d (bash scripts/install-udev-rule.sh does) so that the monitors can be opened.")
  endif()
]])
