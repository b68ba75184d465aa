# Shared build settings for every Hornfall target.

if(HORNFALL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Warnings are errors for project code only; third-party headers are included as system headers.
function(hornfall_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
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
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE HORNFALL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  hornfall_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "HORNFALL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
