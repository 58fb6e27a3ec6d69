# Libraries the library links. ICU is not among them: it is opened at run time.
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)

add_library(orv_deps INTERFACE)
target_link_libraries(orv_deps INTERFACE OpenSSL::SSL OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS})

# Drawing and spooling for printed tables (cairo, pango, CUPS).
pkg_check_modules(ORV_PANGO REQUIRED IMPORTED_TARGET pangocairo cairo-pdf)
target_link_libraries(orv_deps INTERFACE PkgConfig::ORV_PANGO)
find_program(CUPS_CONFIG cups-config REQUIRED)
execute_process(COMMAND ${CUPS_CONFIG} --libs OUTPUT_VARIABLE ORV_CUPS_LIBS OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CUPS_CONFIG} --cflags OUTPUT_VARIABLE ORV_CUPS_CFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(ORV_CUPS_LIBS)
separate_arguments(ORV_CUPS_CFLAGS)
target_link_libraries(orv_deps INTERFACE ${ORV_CUPS_LIBS})
target_compile_options(orv_deps INTERFACE ${ORV_CUPS_CFLAGS})
