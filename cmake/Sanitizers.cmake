# Instrumented builds, each meant for its own build folder:
#   -DZIPFOOT_SANITIZE=ON  AddressSanitizer + UndefinedBehaviorSanitizer on everything (GCC or Clang)
#   -DZIPFOOT_FUZZ=ON      libFuzzer targets from fuzz/ (Clang only); the libraries get coverage
#                          instrumentation and both sanitizers too.
# Included before any target is defined, so the flags reach every library, test and app.
option(ZIPFOOT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZIPFOOT_FUZZ "Build the libFuzzer targets under fuzz/ (needs Clang)" OFF)

set(ZIPFOOT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Clang's function-type check (part of "undefined") writes a signature before every free
  # function that points back at the function. A coroutine's resume/destroy/cleanup copies keep
  # the signature of the function they came from, and once that function sits in a section of
  # its own (fuzzer coverage, templates, inline functions) the assembler cannot encode the
  # distance: "Cannot represent a difference across sections" (a Clang 14 fault, see
  # llvm/llvm-project#49689). The check only looks at calls through mistyped function
  # pointers; everything else in "undefined" stays.
  list(APPEND ZIPFOOT_SANITIZER_FLAGS -fno-sanitize=function)
endif()

if(ZIPFOOT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZIPFOOT_FUZZ needs Clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(${ZIPFOOT_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
  add_link_options(${ZIPFOOT_SANITIZER_FLAGS})
elseif(ZIPFOOT_SANITIZE)
  add_compile_options(${ZIPFOOT_SANITIZER_FLAGS})
  add_link_options(${ZIPFOOT_SANITIZER_FLAGS})
endif()
