# ql470_add_test(name SOURCES a.cpp ... LIBS lib ... [PREFIX p.]): a GoogleTest binary registered
# with CTest; with PREFIX its tests are named "<p.><suite>.<test>", so that ctest -R can pick them out.
# A parameterised test keeps the name its name generator gives (NO_PRETTY_VALUES): CTest's own
# rendering of the value would show a struct as its bytes, which differ from run to run.
function(ql470_add_test name)
  cmake_parse_arguments(T "" "PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  ql470_target(${name})
  gtest_discover_tests(${name} TEST_PREFIX "${T_PREFIX}" NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120)
endfunction()
