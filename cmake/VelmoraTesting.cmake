# velmora_add_test(NAME name SOURCES ... LIBS ... LABELS unit|db|server|gui|pdf)
# One CTest entry per test program; programs run in parallel, each on its own files.
function(velmora_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} velmora::testsupport GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_LABELS}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;VELMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};VELMORA_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
endfunction()
