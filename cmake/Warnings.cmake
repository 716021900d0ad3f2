# corvane_warnings(target): the warning set every target of ours is built
# with, by both compilers (GCC, MinGW's GCC for Windows, clang-19 for the
# sanitizer and fuzz builds): -Wall -Wextra -Wpedantic, and for the
# launcher's own code in src/ also a local that hides another name
# (-Wshadow), a class with virtual functions that can be deleted through a
# base without a virtual destructor (-Wnon-virtual-dtor), format strings
# that are not literals or do not match their arguments (-Wformat=2), C
# casts, which say neither what they convert nor how far (-Wold-style-cast),
# and conversions that can change a value or its sign (-Wconversion
# -Wsign-conversion). The conversions are on for all of src/: they flag the
# few places where a byte is shifted as an int or a size goes into a
# narrower type, and say so where the cast is written. The tests and
# benchmarks do not have the second set yet: GCC's -Wshadow flags every
# test parameter named like a member of its fixture. Headers of other
# projects come in as SYSTEM includes and are not checked.
function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/src(/|$)")
    target_compile_options(${target} PRIVATE -Wshadow -Wnon-virtual-dtor -Wformat=2 -Wold-style-cast -Wconversion
                                             -Wsign-conversion)
  endif()
  if(CORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(CORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds instrument every library for coverage; only the fuzz targets
# themselves link libFuzzer's main (tests/fuzz/CMakeLists.txt).
if(CORVANE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
