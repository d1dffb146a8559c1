# Heavy headers nearly every source includes are parsed once for all libraries and once for all
# test programs. Each set is built by a target of its own that adds no compile definitions
# (GCC refuses a precompiled header built with a macro the user lacks); the area targets reuse
# it, and the definitions they add do not touch these headers.
set(DZ_COMMON_HEADERS <string> <string_view> <vector> <map> <optional> <expected> <functional>
    <nlohmann/json.hpp>)
file(WRITE ${PROJECT_BINARY_DIR}/generated/pch_anchor.cpp "// Builds the shared precompiled headers.\n")
add_library(dz_pch_library OBJECT ${PROJECT_BINARY_DIR}/generated/pch_anchor.cpp)
target_link_libraries(dz_pch_library PRIVATE Threads::Threads nlohmann_json::nlohmann_json)
if(NOT DZ_NO_PCH)
  target_precompile_headers(dz_pch_library PRIVATE ${DZ_COMMON_HEADERS})
endif()

# dz_common_headers(<target> <kind>): <target> reuses the precompiled headers of <kind>
# (library or test).
# With DZ_NO_PCH every source is compiled on its own, which shows a missing include.
function(dz_common_headers target kind)
  if(NOT DZ_NO_PCH)
    target_precompile_headers(${target} REUSE_FROM dz_pch_${kind})
  endif()
endfunction()

# dz_area(<target> <folder> PUBLIC <deps...> [PRIVATE <deps...>]): one static library per source
# folder, made of every .cpp directly inside it.
function(dz_area target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} ${ARGN})
    dz_common_headers(${target} library)
  else()
    # A folder without sources yet: its dependencies pass straight through.
    set(deps ${ARGN})
    list(REMOVE_ITEM deps PUBLIC PRIVATE)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${deps})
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
  dz_common_headers(dz_${area}_tests test)
  # Parameterised cases are named by their name generators, not by a dump of their parameters.
  gtest_discover_tests(dz_${area}_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES NO_PRETTY_TYPES)
endfunction()
