# Warnings are on for all our own code and kept clean.
add_library(tarvek_warnings INTERFACE)
target_compile_options(tarvek_warnings INTERFACE
  -Wall -Wextra -Wshadow=local -Wcast-align -Wformat=2
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>
  $<$<BOOL:${TARVEK_WERROR}>:-Werror>)

# A dropped result of a function marked [[nodiscard]] or warn_unused_result is an
# error in every build: it is a failure that nobody looks at.
target_compile_options(tarvek_warnings INTERFACE -Werror=unused-result)

# GCC 12, optimising, reports copies inside libstdc++'s own std::string code (an
# assignment of a literal, a concatenation) as out of bounds, oversized or overlapping:
# its known false positives, which no change of ours can settle for good. Unoptimised
# builds never report them; the test build checks every real copy under AddressSanitizer.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tarvek_warnings INTERFACE
    "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-Wno-array-bounds;-Wno-restrict;-Wno-stringop-overflow;-Wno-stringop-overread>")
endif()
