# Links with mold where the machine has it (setup installs it): GNU ld spends most of a
# sanitizer build's link time on debug information, and the test build links a few
# dozen programs. TARVEK_LINKER=default keeps the compiler's own linker.
set(TARVEK_LINKER "mold" CACHE STRING "Linker to use where available: mold, lld or default")
if(NOT TARVEK_LINKER STREQUAL "default")
  find_program(TARVEK_LINKER_PROGRAM NAMES ${TARVEK_LINKER} ld.${TARVEK_LINKER})
  if(TARVEK_LINKER_PROGRAM)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-fuse-ld=${TARVEK_LINKER}" TARVEK_LINKER_WORKS)
    if(TARVEK_LINKER_WORKS)
      add_link_options(-fuse-ld=${TARVEK_LINKER})
    endif()
  endif()
endif()
