# Shared build helpers.

find_package(GTest REQUIRED)

# mq_add_test(NAME [GUI] SOURCES a.cpp b.cpp LIBS lib1 lib2)
# GUI: main() creates a QApplication (for widgets and painting).
# One gtest executable, run by CTest inside a fresh temporary home
# (XDG_CONFIG_HOME, XDG_DATA_HOME, TMPDIR) on the offscreen platform.
function(mq_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${T_LIBS} mq_testsupport mq_guitestmain GTest::gtest Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} mq_testsupport GTest::gtest GTest::gtest_main Qt6::Test)
  endif()
  target_compile_definitions(${name} PRIVATE
    MQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MQ_BIN_DIR="${MQ_BIN_DIR}"
    MQ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_test(NAME ${name}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/run_isolated.sh $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# mq_add_bench(NAME SOURCES ... LIBS ...): a Google Benchmark executable (not run by CTest).
function(mq_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE MQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" MQ_BIN_DIR="${MQ_BIN_DIR}")
endfunction()

# mq_player_stub(TARGET FILENAME): copy a built player beside the authoring
# program under the file name the compile looks for ("vantel.bin", ...).
function(mq_player_stub target filename)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${MQ_BIN_DIR}/${filename}
    VERBATIM)
  install(PROGRAMS ${MQ_BIN_DIR}/${filename} DESTINATION ${MQ_INSTALL_APPDIR})
endfunction()

# mq_program(TARGET): install a program into the application folder, with a
# launcher of the same name in bin/ so it starts by name.
function(mq_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${MQ_INSTALL_APPDIR})
  install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/launcher.sh DESTINATION bin RENAME ${target})
endfunction()

# Adds every immediate subfolder of the current source folder that has a CMakeLists.txt.
function(mq_add_subdirs)
  cmake_parse_arguments(S "" "" "EXCEPT" ${ARGN})
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(child IN_LIST S_EXCEPT)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
