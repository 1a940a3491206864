# The installed layout (cmake --install <build> --prefix <folder>):
#   <prefix>/QuorelOpenAPI/  the broker interface folder: the API library and its global variant,
#                            the sync program, the session, code-manager and digest libraries,
#                            the automation servers with their bus service files, the developer
#                            tools, the tray companion and the help viewer
#   <prefix>/Tavu/           Tavu, its settings file and the broker folders its back ends load
#   <prefix>/share/          .desktop entries and icons
# Every program and library finds the project's libraries through an $ORIGIN-relative RPATH.
include_guard(GLOBAL)

set(TAVU_API_DIR "QuorelOpenAPI")
set(TAVU_APP_DIR "Tavu")
# Where the back ends look for their controls inside Tavu's folder.
set(TAVU_QUOREL_DIR "${TAVU_APP_DIR}/Quorel")
set(TAVU_KIWOOM_DIR "${TAVU_APP_DIR}/OpenAPI")
set(TAVU_KYOBO_DIR "${TAVU_APP_DIR}/Kyobo")

set(tavu_api_targets
  QuorelAPI QuorelAPI2 QZASync QZSOpenApi IssacWebSECS SKCertClient SKCertClientUi QZACodeMng
  Tolvane QuorelCOM QuorelGlobalCOM QuorelCOMServer QuorelCOMRegister Datlux Tablepeek QZATray
  QZAHelp)
set(tavu_app_targets Tavu)
# Installed into a subfolder of Tavu's folder: the libraries they need lie one folder up.
set(tavu_control_targets QuorelAPI QZASync KHOpenAPI OpCodeAPI KyoboControl)

foreach(target IN LISTS tavu_api_targets tavu_app_targets tavu_platform)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()
foreach(target IN LISTS tavu_control_targets)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN:$ORIGIN/..")
endforeach()

# The broker interface folder.
install(TARGETS ${tavu_api_targets} tavu_platform
  RUNTIME DESTINATION ${TAVU_API_DIR} LIBRARY DESTINATION ${TAVU_API_DIR})
install(DIRECTORY ${TAVU_QRY_FOLDER}/ DESTINATION ${TAVU_API_DIR}/qry)
install(FILES ${PROJECT_SOURCE_DIR}/help/page/index.html DESTINATION ${TAVU_API_DIR}/help)
install(FILES ${PROJECT_SOURCE_DIR}/tools/datlux/data/code_value.dat
              ${PROJECT_SOURCE_DIR}/codemng/data/emp_account.dat
              ${TAVU_NOTICE_FILE}
        DESTINATION ${TAVU_API_DIR})
# The session library's code tables arrive with the runtime's updates; the folder is there for them.
install(DIRECTORY DESTINATION ${TAVU_API_DIR}/table)

# Tavu's folder and the broker folders of its back ends.
install(TARGETS Tavu tavu_platform RUNTIME DESTINATION ${TAVU_APP_DIR} LIBRARY DESTINATION ${TAVU_APP_DIR})
install(TARGETS QuorelAPI QZASync RUNTIME DESTINATION ${TAVU_QUOREL_DIR} LIBRARY DESTINATION ${TAVU_QUOREL_DIR})
install(TARGETS KHOpenAPI OpCodeAPI LIBRARY DESTINATION ${TAVU_KIWOOM_DIR})
install(TARGETS KyoboControl LIBRARY DESTINATION ${TAVU_KYOBO_DIR})

# The files that name installed paths are written for the prefix of this installation. The
# settings file is a new user's (empty: every default) and never replaces one a user has.
install(CODE "
  set(prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  get_filename_component(target_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  set(api \"\${target_prefix}/${TAVU_API_DIR}\")
  set(app \"\${target_prefix}/${TAVU_APP_DIR}\")

  set(settings \"\${prefix}/${TAVU_APP_DIR}/Tavu.settings.json\")
  if(NOT EXISTS \"\${settings}\")
    message(STATUS \"Installing: \${settings}\")
    file(WRITE \"\${settings}\" \"{}\\n\")
  else()
    message(STATUS \"Kept: \${settings}\")
  endif()

  # The automation servers registered for the installed folder: their own registration writes
  # the bus service files and interface descriptions there, naming the installed paths.
  message(STATUS \"Registering the automation servers in \${prefix}/${TAVU_API_DIR}/dbus-1\")
  execute_process(
    COMMAND \"\${CMAKE_COMMAND}\" -E env \"XDG_DATA_HOME=\${prefix}/${TAVU_API_DIR}\"
            ASAN_OPTIONS=detect_leaks=0 \"\${prefix}/${TAVU_API_DIR}/QuorelCOMRegister\"
    RESULT_VARIABLE registered OUTPUT_VARIABLE written ERROR_VARIABLE failure)
  if(NOT registered EQUAL 0)
    message(FATAL_ERROR \"Registering the automation servers failed: \${failure}\")
  endif()

  # The desktop entries: name, program folder, program, icon, comment.
  foreach(entry
      \"Tavu|\${app}|Tavu|tavu|주식 매매 프로그램\"
      \"Datlux|\${api}|Datlux|tavu-datlux|오픈 API 개발 도구\"
      \"Tablepeek|\${api}|Tablepeek|tavu-tablepeek|TR 정의 파일 변환 도구\"
      \"QZATray|\${api}|QZATray|tavu-qzatray|오픈 API 트레이\"
      \"QZAHelp|\${api}|QZAHelp|tavu-qzahelp|오픈 API 도움말\")
    string(REPLACE \"|\" \";\" parts \"\${entry}\")
    list(GET parts 0 name)
    list(GET parts 1 folder)
    list(GET parts 2 program)
    list(GET parts 3 icon)
    list(GET parts 4 comment)
    set(file \"\${prefix}/share/applications/\${icon}.desktop\")
    message(STATUS \"Installing: \${file}\")
    file(WRITE \"\${file}\" \"[Desktop Entry]
Type=Application
Version=1.0
Name=\${name}
Comment=\${comment}
Exec=\\\"\${folder}/\${program}\\\"
Path=\${folder}
Icon=\${icon}
Terminal=false
Categories=Office;Finance;
\")
  endforeach()
")

foreach(icon tavu tavu-datlux tavu-tablepeek tavu-qzatray tavu-qzahelp)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/icons/${icon}.svg
          DESTINATION share/icons/hicolor/scalable/apps)
endforeach()

# The installed layout checked as a user gets it (needs every installed target built).
if(NOT TAVU_TEST_PROGRAMS OR "install_tests" IN_LIST TAVU_TEST_PROGRAMS)
  add_test(NAME install_tests
    COMMAND bash ${PROJECT_SOURCE_DIR}/testing/install/install_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install_tests PROPERTIES LABELS install TIMEOUT 900)
endif()

# Everything the installation takes, to build before `cmake --install`.
add_custom_target(tavu_installed DEPENDS
  ${tavu_api_targets} ${tavu_app_targets} tavu_platform KHOpenAPI OpCodeAPI KyoboControl
  qry_files tray_notice_file)
