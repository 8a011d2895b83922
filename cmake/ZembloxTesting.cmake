# zemblox_add_test(<name> SOURCES <files...> LIBS <targets...> [QT] [OWN_MAIN] [TIMEOUT <s>])
# Builds one GoogleTest executable and registers its cases with CTest.
# QT: the test gets a main that creates a QApplication on the offscreen platform.
# OWN_MAIN: one of the sources defines main() itself.
function(zemblox_add_test name)
  cmake_parse_arguments(ARG "QT;OWN_MAIN" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
  elseif(ARG_QT)
    target_link_libraries(${name} PRIVATE zemblox_qt_test_main Qt6::Widgets Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  # One variable only: a list here would be split into separate properties. The Qt test mains
  # pick the offscreen platform themselves.
endfunction()
