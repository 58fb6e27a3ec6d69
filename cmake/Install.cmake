include(CMakePackageConfigHelpers)
install(TARGETS orvnotify EXPORT ORVNotifyTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/orvnotify DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS orvnotify-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT ORVNotifyTargets NAMESPACE ORVNotify::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ORVNotify)
configure_package_config_file(cmake/ORVNotifyConfig.cmake.in
  ${CMAKE_BINARY_DIR}/ORVNotifyConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ORVNotify)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ORVNotifyConfigVersion.cmake
  VERSION ${ORV_VERSION_SHORT} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ORVNotifyConfig.cmake ${CMAKE_BINARY_DIR}/ORVNotifyConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ORVNotify)
# The .pc file finds the prefix from its own place (pkg-config's ${pcfiledir}), so an
# install to any prefix (cmake --install --prefix P, DESTDIR) names where it really is.
file(RELATIVE_PATH ORV_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" ORV_PC_UP "${ORV_PC_UP}")
set(ORV_PC_PREFIX "\${pcfiledir}/${ORV_PC_UP}")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ORV_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ORV_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/orvnotify.pc.in ${CMAKE_BINARY_DIR}/orvnotify.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/orvnotify.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The outbox worker's systemd unit, in PREFIX/lib/systemd/system (a directory systemd
# reads for /usr and /usr/local alike), written when installing.
install(CODE "set(ORV_UNIT_TEMPLATE \"${CMAKE_SOURCE_DIR}/cmake/orvnotify-outbox.service.in\")
  set(ORV_UNIT_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ORV_UNIT_DIR \"lib/systemd/system\")")
install(SCRIPT cmake/InstallOutboxUnit.cmake)
# The MIB of the typed traps, under the enterprise number of this build.
configure_file(mibs/ORVNOTIFY-MIB.txt.in ${CMAKE_BINARY_DIR}/share/snmp/mibs/ORVNOTIFY-MIB.txt @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/snmp/mibs/ORVNOTIFY-MIB.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/snmp/mibs)
