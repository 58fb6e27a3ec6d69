# Runs at install time (cmake --install, with or without --prefix): writes the outbox's
# systemd unit with ExecStart naming the binary under the prefix actually installed to.
# ORV_UNIT_TEMPLATE, ORV_UNIT_BINDIR and ORV_UNIT_DIR come from Install.cmake.
set(ORV_UNIT_BINARY "${CMAKE_INSTALL_PREFIX}/${ORV_UNIT_BINDIR}/orvnotify")
set(ORV_UNIT_DESTINATION "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ORV_UNIT_DIR}")
configure_file("${ORV_UNIT_TEMPLATE}" "${ORV_UNIT_DESTINATION}/orvnotify-outbox.service" @ONLY)
message(STATUS "Installing: ${ORV_UNIT_DESTINATION}/orvnotify-outbox.service")
