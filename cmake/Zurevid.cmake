# Shared CMake helpers of the project.

set(ZUREVID_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Adds each listed folder that has a CMakeLists.txt, in the order given.
function(zurevid_add_existing_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# The subsystem folders, lowest first: each may link only libraries of its own folder or of the
# folders listed before it (the layering test checks this). Adds those that exist.
set_property(GLOBAL PROPERTY ZUREVID_SUBSYSTEMS_PROP "")
function(zurevid_add_subsystems)
  set_property(GLOBAL PROPERTY ZUREVID_SUBSYSTEMS_PROP ${ARGN})
  zurevid_add_existing_subdirs(${ARGN})
endfunction()

# The libraries the executable links: each subsystem library calls this for itself
# (lowest first), so that adding a subsystem never edits the executable's lines.
set_property(GLOBAL PROPERTY ZUREVID_APP_LIBS_PROP "")
function(zurevid_register_app_library target)
  set_property(GLOBAL APPEND PROPERTY ZUREVID_APP_LIBS_PROP ${target})
endfunction()

# The layering test: fails when a registered library links, directly or through another, a
# library of a folder listed after its own, or when one of the CORE_ONLY libraries links Qt
# Widgets. It reads the link lines CMake itself computed: each library gets a probe executable
# (never built) whose link line the CMake file API reports (check_layering.py).
# With WINDOW_ROOT and WINDOW_HEADERS, it also fails when a target of a subsystem folder outside
# WINDOW_ROOT compiles against WINDOW_HEADERS (the folder of the window's class header): the window's
# code lives in the window's folders only.
#   zurevid_add_layering_test(NAME test CORE_ONLY lib1 lib2 ... [WINDOW_ROOT dir WINDOW_HEADERS dir])
function(zurevid_add_layering_test)
  cmake_parse_arguments(L "" "NAME;WINDOW_ROOT;WINDOW_HEADERS" "CORE_ONLY" ${ARGN})
  get_property(libs GLOBAL PROPERTY ZUREVID_APP_LIBS_PROP)
  get_property(folders GLOBAL PROPERTY ZUREVID_SUBSYSTEMS_PROP)
  foreach(lib IN LISTS libs)
    add_executable(layering_probe_${lib} EXCLUDE_FROM_ALL ${ZUREVID_CMAKE_DIR}/layering_probe.cpp)
    set_target_properties(layering_probe_${lib} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(layering_probe_${lib} PRIVATE ${lib})
  endforeach()
  # Asks CMake to report its code model (the link lines) into the build folder at generation.
  file(WRITE ${CMAKE_BINARY_DIR}/.cmake/api/v1/query/client-zurevid/codemodel-v2 "")
  find_program(ZUREVID_PYTHON3 NAMES python3 HINTS /usr/bin NO_DEFAULT_PATH)
  find_program(ZUREVID_PYTHON3 NAMES python3 REQUIRED)
  list(JOIN folders "," folder_list)
  list(JOIN L_CORE_ONLY "," core_list)
  list(JOIN libs "," lib_list)
  add_test(NAME ${L_NAME}
           COMMAND ${ZUREVID_PYTHON3} ${ZUREVID_CMAKE_DIR}/check_layering.py
                   --build ${CMAKE_BINARY_DIR} --cmake ${CMAKE_COMMAND} --folders ${folder_list} --libraries ${lib_list}
                   --core-only ${core_list} --window-root "${L_WINDOW_ROOT}" --window-headers "${L_WINDOW_HEADERS}")
  set_tests_properties(${L_NAME} PROPERTIES TIMEOUT 60)
endfunction()

# Gives a test target its own source folder relative to the source tree (testpaths.h); the
# tree itself comes at run time from tests/run-isolated.sh. No absolute path is compiled in, so
# the compiler cache serves clones at other paths.
function(zurevid_test_data_subdir target)
  file(RELATIVE_PATH subdir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE ZUREVID_TEST_DATA_SUBDIR="${subdir}")
endfunction()

# A Qt Test executable run by CTest in an isolated environment: its own temporary
# HOME, XDG folders and the offscreen platform, so tests never touch the user's files.
#   zurevid_add_test(NAME tst_x SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV K=V ...] [TIMEOUT s] [LABELS l])
function(zurevid_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  zurevid_test_data_subdir(${T_NAME})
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
