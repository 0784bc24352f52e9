# Test registration. A test folder calls kdx_add_folder_tests once; kdx_add_test is for a
# program that must stand alone (its own environment, library or global operator new).

# Test objects carry line tables only (-g1): most of a test file's compile time is code
# generation, and full debug information is a quarter of it. In the sanitizer build they stay
# at -O0 while the code they test runs at -O1: optimising a test file's assertions costs two to
# three times its compile time, and they run for a moment.
function(kdx_test_compile_options target)
  target_compile_options(${target} PRIVATE -g1)
  if(KDX_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
endfunction()

# A test program compiles its files a few at a time as one unit: most of a test file's compile
# time goes to the headers and templates it shares with the files beside it.
set(kdx_unity_batch 6)

# kdx_add_test(NAME SOURCES... LIBS... PROPERTIES... [SHARDS n]): one GoogleTest executable
# registered with CTest.
# - Without SHARDS each of its tests is a CTest test, run in a process of its own.
# - With SHARDS the program is n CTest tests NAME/0 .. NAME/n-1, each running one gtest shard
#   of its tests in one process. Under the sanitizers a process takes a good part of a second
#   to start, more than most unit tests take to run, so the folder programs run this way; a
#   test that needs a process to itself goes in a program of its own.
function(kdx_add_test name)
  cmake_parse_arguments(T "" "SHARDS" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${kdx_unity_batch})
  kdx_test_compile_options(${name})
  if(NOT T_SHARDS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
    return()
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}/${index} COMMAND ${name} --gtest_brief=1)
    if(T_PROPERTIES)
      set_tests_properties(${name}/${index} PROPERTIES ${T_PROPERTIES})
    endif()
    set_property(TEST ${name}/${index} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${T_SHARDS}
                 GTEST_SHARD_INDEX=${index})
  endforeach()
endfunction()

# Four shards keep two to eight cores busy without one long shard ending the run alone.
set(kdx_folder_shards 4)

# kdx_add_folder_tests(PREFIX LIBS... [SIM_LIBS...] [ALONE files...] [EXCLUDE files...]):
# the calling folder's tests as two programs.
# - PREFIX_tests: every *_test.cpp of the folder, linked with LIBS;
# - PREFIX_sim_tests: every sim_*_test.cpp, linked with LIBS, SIM_LIBS and the test support
#   library, run against the simulated library (reached by its bare name, as the product
#   reaches it);
#   both run as kdx_folder_shards shards (see kdx_add_test);
# - each file named in ALONE: a program of its own, PREFIX_<file name>, each of its tests in a
#   fresh process (a test that replaces the global operator new, or one that sees process-wide
#   registries before anything has filled them);
# - files named in EXCLUDE are left to the folder's own kdx_add_test calls.
function(kdx_add_folder_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS;SIM_LIBS;ALONE;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(unit_sources "")
  set(sim_sources "")
  foreach(src ${sources})
    get_filename_component(file ${src} NAME)
    get_filename_component(name ${src} NAME_WE)
    if(file IN_LIST T_EXCLUDE)
      continue()
    elseif(file IN_LIST T_ALONE)
      kdx_add_test(${prefix}_${name} SOURCES ${src} LIBS ${T_LIBS})
    elseif(file MATCHES "^sim_")
      list(APPEND sim_sources ${src})
    else()
      list(APPEND unit_sources ${src})
    endif()
  endforeach()
  if(unit_sources)
    kdx_add_test(${prefix}_tests SOURCES ${unit_sources} LIBS ${T_LIBS} SHARDS ${kdx_folder_shards})
  endif()
  if(sim_sources AND TARGET tslimgr_sim)
    kdx_add_test(${prefix}_sim_tests SOURCES ${sim_sources} LIBS ${T_LIBS} ${T_SIM_LIBS} kdxtestsupport
                 PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:tslimgr_sim>" SHARDS ${kdx_folder_shards})
    add_dependencies(${prefix}_sim_tests tslimgr_sim kdxsim)
  endif()
endfunction()
