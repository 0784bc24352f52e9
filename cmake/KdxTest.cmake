# kdx_add_test(NAME SOURCES... LIBS...): one GoogleTest executable registered with CTest.
function(kdx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
endfunction()

# kdx_add_sim_tests(PREFIX LIBS...): one test program per sim_*.cpp file of the
# calling folder, run against the simulated library (reached by its bare name,
# as the product reaches it).
function(kdx_add_sim_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  if(NOT TARGET tslimgr_sim)
    return()
  endif()
  find_package(SQLite3 REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sim_*.cpp)
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    kdx_add_test(${prefix}_${name} SOURCES ${src} LIBS ${T_LIBS} SQLite::SQLite3
                 PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:tslimgr_sim>")
    target_compile_definitions(${prefix}_${name} PRIVATE KDX_SIM_TOPOLOGIES="${CMAKE_SOURCE_DIR}/sim/topologies")
    add_dependencies(${prefix}_${name} tslimgr_sim)
  endforeach()
endfunction()

# kdx_add_unit_tests(PREFIX LIBS... EXCLUDE...): one test program per *_test.cpp
# file of the calling folder that is neither a simulated-library test nor excluded.
function(kdx_add_unit_tests prefix)
  cmake_parse_arguments(T "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${sources})
    get_filename_component(file ${src} NAME)
    get_filename_component(name ${src} NAME_WE)
    if(file MATCHES "^sim_" OR file IN_LIST T_EXCLUDE)
      continue()
    endif()
    kdx_add_test(${prefix}_${name} SOURCES ${src} LIBS ${T_LIBS})
  endforeach()
endfunction()
