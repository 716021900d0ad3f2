# corvane_warnings(target): the warning set every target of ours is built
# with, by both compilers (GCC, MinGW's GCC for Windows, clang-19 for the
# sanitizer and fuzz builds): beside -Wall -Wextra -Wpedantic, a local that
# hides another name (-Wshadow), a class with virtual functions that can be
# deleted through a base without a virtual destructor (-Wnon-virtual-dtor),
# format strings that are not literals or do not match their arguments
# (-Wformat=2), and C casts, which say neither what they convert nor how far
# (-Wold-style-cast). The launcher's own code in src/ also has the
# conversions that can change a value or its sign (-Wconversion
# -Wsign-conversion): there they flag the places where a byte is shifted as
# an int or a size goes into a narrower type, and make the cast say so. In
# the tests and benchmarks, which count with int and compare with sizes, they
# would ask for a cast on every other loop and find nothing. Headers of other
# projects come in as SYSTEM includes and are not checked.
function(corvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wformat=2
                                           -Wold-style-cast)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/src(/|$)")
    target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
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
