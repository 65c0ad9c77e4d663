# Build helpers: one static library per source folder, one test program per
# test folder, tools and data folders picked up as they appear.

# The libraries a translation runs through are built with -O3 in the
# optimised builds: their loops over chains, lists and rule nodes take about
# 3 % fewer instructions than at -O2.
set(ZK_ENGINE_LIBRARIES zk_core zk_lexicon_db zk_lexicon_forms zk_lexicon zk_interpreter
    zk_analysis zk_builtins zk_engine_rules zk_engine zk_cutter)

# zk_library(name [GENERATED file...] [LINKS library...]): every .cpp of the
# current folder plus any generated sources, linked to the libraries of the
# folders below that it includes.  Folders without sources yet give no
# library.
function(zk_library name)
  cmake_parse_arguments(A "" "" "GENERATED;LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${A_GENERATED})
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  if(name IN_LIST ZK_ENGINE_LIBRARIES)
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O3>)
  endif()
  if(A_LINKS)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  endif()
endfunction()

function(zk_add_subdirectories dir)
  file(GLOB subs CONFIGURE_DEPENDS LIST_DIRECTORIES true
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT subs)
  foreach(sub ${subs})
    if(IS_DIRECTORY ${sub} AND EXISTS ${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# zk_test(name dir): one GoogleTest program from every .cpp of tests/<dir>,
# linked to the top libraries (which bring the layers below them).
function(zk_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # The application and the dictionary editor (which bring Qt) are linked
  # by their own test programs only.
  target_link_libraries(${name} PRIVATE zk_engine $<TARGET_NAME_IF_EXISTS:zk_cutter>
                        GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZK_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZK_ENGINE_DIR_DEFAULT="${ZK_ENGINE_DIR}"
    ZK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(${name} zk_data)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-config")
endfunction()

# zk_without_sanitizers(target): a data tool that runs in every build gives
# the same bytes with or without sanitizers and runs ten times faster
# without them.
function(zk_without_sanitizers target)
  if(ZK_SANITIZE)
    foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(opts ${target} ${prop})
      if(opts)
        list(FILTER opts EXCLUDE REGEX "sanitize|omit-frame-pointer")
        set_target_properties(${target} PROPERTIES ${prop} "${opts}")
      endif()
    endforeach()
  endif()
endfunction()

# zk_tool(name library...): a command-line program from every .cpp of the
# current folder, linked to the shared command-line code and the libraries
# it includes.
function(zk_tool name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE zk_cli ${ARGN})
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/zk_rules.cmake)
