# The product's sources compile in batches of eight (unity builds), as the tests do: most
# of a source's compile time goes to the headers it includes and the templates it
# instantiates, which a batch does once. Names private to a source (its anonymous
# namespace, its static functions) must therefore differ from those of the other sources
# of its library. -DTARVEK_UNITY_BUILD=OFF compiles every source alone, which rebuilds
# faster after a change to one source.
option(TARVEK_UNITY_BUILD "Compile the product's sources in batches" ON)

# tarvek_compile_in_batches(<target>...)
# GCC warns of a lambda, in a function other files can call, that takes a type of the
# source's anonymous namespace only where the source is included, never in the main file:
# in a batch every source is included, so that warning, which no source alone gives, is
# left off (as for the tests).
function(tarvek_compile_in_batches)
  if(TARVEK_UNITY_BUILD)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endforeach()
  endif()
endfunction()

# The standard headers that the libraries' sources include most, precompiled once per
# library.
set(TARVEK_STANDARD_PCH_HEADERS)
foreach(header algorithm array atomic cmath cstddef cstdint cstdio cstdlib cstring limits memory
    mutex new string string_view utility vector)
  list(APPEND TARVEK_STANDARD_PCH_HEADERS "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
endforeach()

# tarvek_add_shared_library(<name> FOLDERS <dir>... [LINKS <target>...]
#                           [PRIVATE_LINKS <target>...] [C_INTERFACE_ONLY]
#                           [INCLUDE_ROOTS <dir>...])
#
# A shared library made of every .c/.cpp file in the given folders (relative to the
# calling CMakeLists.txt), with its public headers in include/ (include/<name>/x.h,
# included as "<name>/x.h"). A library whose headers are grouped by concern names the
# roots that hold them instead (INCLUDE_ROOTS include/core include/gui: the headers
# include/core/<name>/x.h and include/gui/<name>/y.h are still "<name>/x.h" and
# "<name>/y.h" to every caller). Symbols are hidden
# unless marked with the library's export macro; <NAME>_BUILDING is defined while
# the library itself is compiled.
#
# The sources compile once, into <name>_objects. The shared library and its static
# twin <name>_static are both made of those objects: tests and tools that need the
# library's internals link the twin (through tarvek_link_static_twin), so the shared
# library exports nothing beyond its C interface. With C_INTERFACE_ONLY the shared
# library's dynamic symbol table is limited to unmangled names: no C++ symbol (not
# even a standard-library template instance) leaks into it.
#
# Compile settings of the library's own code go on <name>_objects; link settings go
# through tarvek_library_link_private so that both the library and its twin get them.
function(tarvek_add_shared_library name)
  cmake_parse_arguments(ARG "C_INTERFACE_ONLY" "" "FOLDERS;LINKS;PRIVATE_LINKS;INCLUDE_ROOTS"
    ${ARGN})
  if(NOT ARG_INCLUDE_ROOTS)
    set(ARG_INCLUDE_ROOTS include)
  endif()
  list(TRANSFORM ARG_INCLUDE_ROOTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE
    include_roots)
  set(sources "")
  foreach(folder IN LISTS ARG_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.c)
    if(NOT folder_sources)
      message(FATAL_ERROR "${name}: folder ${folder} holds no sources")
    endif()
    list(APPEND sources ${folder_sources})
  endforeach()
  string(TOUPPER ${name} upper)

  add_library(${name}_objects OBJECT ${sources})
  set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  tarvek_compile_in_batches(${name}_objects)
  # The standard headers most sources include, parsed once per library instead of once
  # per source (a small gain at -O0: about a tenth of an Osmark source's compile).
  target_precompile_headers(${name}_objects PRIVATE ${TARVEK_STANDARD_PCH_HEADERS})
  target_compile_definitions(${name}_objects PRIVATE ${upper}_BUILDING=1)
  target_include_directories(${name}_objects
    PUBLIC ${include_roots}
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC ${ARG_LINKS}
    PRIVATE tarvek_warnings ${ARG_PRIVATE_LINKS})

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC ${include_roots})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  # Undefined symbols are link errors, not load-time surprises. (Not in the fuzz
  # build: clang links its sanitizer runtime into programs only.)
  if(NOT TARVEK_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(ARG_C_INTERFACE_ONLY)
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/c_interface_only.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS
      ${CMAKE_SOURCE_DIR}/cmake/c_interface_only.map)
  endif()

  # The twin sees the library's private headers by the same root-relative names
  # ("dxf/dxf_group_reader.h") as its own sources do.
  add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_static PUBLIC ${include_roots} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_static PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# tarvek_library_link_private(<name> <item>...)
# A private dependency of a library's own code: its compile settings reach the
# objects, its link items both the shared library and the static twin.
function(tarvek_library_link_private name)
  target_link_libraries(${name}_objects PRIVATE ${ARGN})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_link_libraries(${name}_static PRIVATE ${ARGN})
endfunction()

# tarvek_link_static_twin(<target> <library>...)
# Links the static twins whole: the libraries start up from constructors in objects
# that nothing references by name, and an archive would leave those out. The target's
# TARVEK_TWINS property lists them, so that helpers linked into it (test_support) take
# the twin instead of the shared library.
function(tarvek_link_static_twin target)
  foreach(library IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}_static>")
    set_property(TARGET ${target} APPEND PROPERTY TARVEK_TWINS ${library})
  endforeach()
endfunction()
