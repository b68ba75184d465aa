# Shared build settings for every Hornfall target.

# Source file names in messages (HF_ASSERT's __FILE__, the sanitizers' reports) are relative to the project:
# no build machine's folder ends up in an installed executable. Debug information keeps full paths
# (installing strips it) except under the sanitizers, whose checks carry their file names in the code.
if(HORNFALL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                      -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
  add_link_options(-fsanitize=address,undefined)
else()
  add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()

# Warnings are errors for project code only; third-party headers are included as system headers.
function(hornfall_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 reports false -Wrestrict overlaps inside std::string concatenation (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
  if(HORNFALL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis reports false maybe-uninitialized warnings under ASan instrumentation.
    target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
  endif()
endfunction()

# hornfall_library(name SOURCES ... DEPS ...): one library target per folder.
function(hornfall_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  hornfall_warnings(${name})
endfunction()

# hornfall_test(name SOURCES ... DEPS ...): a GoogleTest executable registered with CTest.
function(hornfall_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} hf_test_main GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE HORNFALL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  hornfall_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES PROPERTIES ENVIRONMENT "HORNFALL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
