# ORVNOTIFY_SANITIZE=address builds everything with ASan and UBSan, =thread with TSan.
# A sanitizer report ends the process with a failure, so CTest sees it.
if(ORVNOTIFY_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(ORVNOTIFY_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ORVNOTIFY_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORVNOTIFY_SANITIZE must be address, thread or empty")
endif()
