# Shared CMake helpers of the project.

# Adds each listed folder that has a CMakeLists.txt, in the order given.
function(zurevid_add_existing_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# The libraries the executable links: each subsystem library calls this for itself
# (lowest first), so that adding a subsystem never edits the executable's lines.
set_property(GLOBAL PROPERTY ZUREVID_APP_LIBS_PROP "")
function(zurevid_register_app_library target)
  set_property(GLOBAL APPEND PROPERTY ZUREVID_APP_LIBS_PROP ${target})
endfunction()

# A Qt Test executable run by CTest in an isolated environment: its own temporary
# HOME, XDG folders and the offscreen platform, so tests never touch the user's files.
#   zurevid_add_test(NAME tst_x SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV K=V ...] [TIMEOUT s] [LABELS l])
function(zurevid_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    ZUREVID_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZUREVID_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  add_test(NAME ${T_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/run-isolated.sh $<TARGET_FILE:${T_NAME}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# A fuzz target over outside bytes: a source defining LLVMFuzzerTestOneInput.
# In a normal build it links a small driver that replays every file of the corpus folder, and
# that replay runs in CTest as a regression test. Configured with clang and -DZUREVID_FUZZ=ON,
# it links libFuzzer instead (see tests/fuzz/run-fuzzer.sh).
#   zurevid_add_fuzz_target(NAME fuzz_x SOURCES a.cpp LIBS lib CORPUS dir)
option(ZUREVID_FUZZ "Link fuzz targets with libFuzzer (clang only)" OFF)
if(ZUREVID_FUZZ)
  # libFuzzer steers by coverage, so every library a fuzz target reads with is instrumented.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
function(zurevid_add_fuzz_target)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(ZUREVID_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${F_NAME} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_driver.cpp)
  endif()
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT ZUREVID_FUZZ)
    add_test(NAME ${F_NAME}_corpus
             COMMAND ${PROJECT_SOURCE_DIR}/tests/run-isolated.sh $<TARGET_FILE:${F_NAME}> ${F_CORPUS})
    set_tests_properties(${F_NAME}_corpus PROPERTIES TIMEOUT 300)
  endif()
endfunction()
