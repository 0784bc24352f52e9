# Test registration. A test folder calls kdx_add_folder_tests once; kdx_add_test is for a
# program that must stand alone (its own environment, library or global operator new).

# Test objects of the plain build carry line tables only (-g1): most of a test file's compile
# time is code generation, and full debug information is a quarter of it. The sanitizer
# build keeps full -g for its reports.
function(kdx_test_compile_options target)
  if(NOT KDX_SANITIZE)
    target_compile_options(${target} PRIVATE -g1)
  endif()
endfunction()

# kdx_add_test(NAME SOURCES... LIBS... PROPERTIES...): one GoogleTest executable registered
# with CTest, each of its tests a CTest test.
function(kdx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  kdx_test_compile_options(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
endfunction()

# kdx_add_folder_tests(PREFIX LIBS... [SIM_LIBS...] [ALONE files...] [EXCLUDE files...]):
# the calling folder's tests as two programs.
# - PREFIX_tests: every *_test.cpp of the folder, linked with LIBS;
# - PREFIX_sim_tests: every sim_*_test.cpp, linked with LIBS, SIM_LIBS and the test support
#   library, run against the simulated library (reached by its bare name, as the product
#   reaches it);
# - each file named in ALONE: a program of its own, PREFIX_<file name> (a test that replaces
#   the global operator new, say);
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
    kdx_add_test(${prefix}_tests SOURCES ${unit_sources} LIBS ${T_LIBS})
  endif()
  if(sim_sources AND TARGET tslimgr_sim)
    kdx_add_test(${prefix}_sim_tests SOURCES ${sim_sources} LIBS ${T_LIBS} ${T_SIM_LIBS} kdxtestsupport
                 PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:tslimgr_sim>")
    add_dependencies(${prefix}_sim_tests tslimgr_sim kdxsim)
  endif()
endfunction()

# The earlier two-call form, kept for folders that still call it: kdx_add_unit_tests(PREFIX
# LIBS... EXCLUDE...) makes PREFIX_tests of the folder's *_test.cpp files but sim_ ones,
# kdx_add_sim_tests(PREFIX LIBS...) makes PREFIX_sim_tests of its sim_*.cpp files.
function(kdx_add_unit_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB sims CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/sim_*_test.cpp)
  kdx_add_folder_tests(${prefix} LIBS ${T_LIBS} EXCLUDE ${T_EXCLUDE} ${sims})
endfunction()

function(kdx_add_sim_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sim_*.cpp)
  if(sources AND TARGET tslimgr_sim)
    kdx_add_test(${prefix}_sim_tests SOURCES ${sources} LIBS ${T_LIBS} kdxtestsupport
                 PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:tslimgr_sim>")
    add_dependencies(${prefix}_sim_tests tslimgr_sim)
  endif()
endfunction()
