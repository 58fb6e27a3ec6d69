# Libraries the library links. ICU is not among them: it is opened at run time.
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
# JSON documents (header only): the hosted services' requests and answers, the OAuth2
# token and device answers.
find_package(nlohmann_json 3.11 REQUIRED)

add_library(orv_deps INTERFACE)
target_link_libraries(orv_deps INTERFACE OpenSSL::SSL OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS}
  nlohmann_json::nlohmann_json)

# Drawing and spooling for printed tables (cairo, pango, CUPS): only the print module
# (modules/print) links them; the library loads that module on the first print call.
if(ORVNOTIFY_PRINT)
  add_library(orv_print_deps INTERFACE)
  pkg_check_modules(ORV_PANGO REQUIRED IMPORTED_TARGET pangocairo cairo-pdf)
  # libcups has no .pc file; CMake's own FindCups gives the imported target.
  find_package(Cups REQUIRED)
  target_link_libraries(orv_print_deps INTERFACE PkgConfig::ORV_PANGO Cups::Cups)
endif()

# The outbox's stores open libsqlite3 and libpq at run time: only their headers are
# needed here, never their libraries on the link line.
pkg_check_modules(ORV_SQLITE REQUIRED sqlite3)
pkg_check_modules(ORV_LIBPQ REQUIRED libpq)
add_library(orv_db_headers INTERFACE)
target_include_directories(orv_db_headers SYSTEM INTERFACE ${ORV_SQLITE_INCLUDE_DIRS} ${ORV_LIBPQ_INCLUDE_DIRS})
