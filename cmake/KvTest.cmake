# kv_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [LOCK <resource>] [TIMEOUT <s>])
# A Qt Test executable run hermetically: tests/hermetic gives it its own temporary data, desktop and
# runtime folders and the offscreen platform; KV_BIN_DIR names the folder of the built programs.
function(kv_add_test name)
  cmake_parse_arguments(T "" "LOCK;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/hermetic $<TARGET_FILE:${name}>)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "KV_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(T_LOCK)
    # The CTest lock orders one run; KV_TEST_LOCK makes tests/hermetic take a file lock as well, so
    # two checkouts testing on one machine never share the fixed ports.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${T_LOCK})
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "KV_TEST_LOCK=${T_LOCK}")
  endif()
endfunction()
