# Heavy headers nearly every source includes are parsed once per target.
set(DZ_COMMON_HEADERS <string> <string_view> <vector> <map> <optional> <expected> <functional>
    <nlohmann/json.hpp>)
function(dz_common_headers target)
  target_precompile_headers(${target} PRIVATE ${DZ_COMMON_HEADERS} ${ARGN})
endfunction()

# dz_area(<target> <folder> [deps...]): one static library per source folder,
# made of every .cpp directly inside it; dependencies are public.
function(dz_area target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${ARGN})
    dz_common_headers(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# dz_unit_tests(<area>): one GoogleTest executable per tests/unit/<area> folder.
function(dz_unit_tests area)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(dz_${area}_tests ${sources})
  target_link_libraries(dz_${area}_tests PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_compile_definitions(dz_${area}_tests PRIVATE DZ_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  dz_common_headers(dz_${area}_tests <gtest/gtest.h>)
  gtest_discover_tests(dz_${area}_tests DISCOVERY_MODE PRE_TEST)
endfunction()
