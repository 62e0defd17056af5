include_guard(GLOBAL)
include(GoogleTest)

# A program of the tools folder: built straight into the application folder's tools/.
function(wk_tool target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${WK_TOOLS_DIR}")
endfunction()

# A GoogleTest program run through CTest. Tests find the assembled application
# folder and the source tree through these two variables. PREFIX goes before every
# CTest name (for example "selfboot.").
function(wk_test target)
  cmake_parse_arguments(ARG "QT" "PREFIX" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE wk_test_support)
  if(ARG_QT)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/qt_main.cpp")
    target_link_libraries(${target} PRIVATE GTest::gtest Qt6::Widgets Qt6::Test ${ARG_LIBS})
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock ${ARG_LIBS})
  endif()
  target_compile_definitions(${target} PRIVATE
    WK_TEST_APP_DIR="${WK_APP_DIR}/"
    WK_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}/")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, so that a new
# tool or test folder needs no edit here.
macro(wk_add_subfolders)
  file(GLOB _wk_children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(_wk_child IN LISTS _wk_children)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_wk_child}/CMakeLists.txt")
      add_subdirectory(${_wk_child})
    endif()
  endforeach()
endmacro()
