# Build helpers: one static library per source folder, one test program per
# test folder, tools and data folders picked up as they appear.

set(ZK_LIBRARIES "" CACHE INTERNAL "")

# zk_library(name [GENERATED file...]): every .cpp of the current folder plus
# any generated sources.  Folders without sources yet give no library.
function(zk_library name)
  cmake_parse_arguments(A "" "" "GENERATED" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${A_GENERATED})
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_compile_definitions(${name} PRIVATE ZK_ENGINE_DIR_DEFAULT="${ZK_ENGINE_DIR}")
  set(ZK_LIBRARIES ${ZK_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()

# The engine, the analysis and the built-in routines call each other, so the
# libraries are linked as one group that the linker rescans.
function(zk_link_group)
  add_library(zk_all INTERFACE)
  if(ZK_LIBRARIES)
    string(JOIN "," group ${ZK_LIBRARIES})
    target_link_libraries(zk_all INTERFACE "$<LINK_GROUP:RESCAN,${group}>")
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

# zk_test(name dir): one GoogleTest program from every .cpp of tests/<dir>.
function(zk_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE zk_all GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZK_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZK_ENGINE_DIR_DEFAULT="${ZK_ENGINE_DIR}"
    ZK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(${name} zk_data)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-config")
endfunction()

# zk_tool(name): a command-line program from every .cpp of the current folder.
function(zk_tool name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE zk_cli zk_all)
  target_compile_definitions(${name} PRIVATE ZK_ENGINE_DIR_DEFAULT="${ZK_ENGINE_DIR}")
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/zk_rules.cmake)
