# Helpers shared by every module folder.

# Adds every direct subfolder of ROOT (and, for the layers holding nested modules, their subfolders)
# that carries a CMakeLists.txt. platform/rex comes first since everything links it.
function(corvane_add_module_dirs root)
  if(EXISTS ${root}/CMakeLists.txt)
    add_subdirectory(${root})
    # A module's fuzz harnesses live in its fuzz/ folder (see corvane_fuzz).
    if(CORVANE_FUZZ AND EXISTS ${root}/fuzz/CMakeLists.txt)
      add_subdirectory(${root}/fuzz)
    endif()
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  list(SORT children)
  if("rex" IN_LIST children)
    list(REMOVE_ITEM children rex)
    list(PREPEND children rex)
  endif()
  foreach(child ${children})
    if(IS_DIRECTORY ${root}/${child} AND NOT child STREQUAL "tests")
      corvane_add_module_dirs(${root}/${child})
    endif()
  endforeach()
endfunction()

# Adds every direct subfolder of the current folder that carries a CMakeLists.txt: the group modules
# of a subsystem whose root folder is a module of its own.
function(corvane_add_group_modules)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# How a module is linked whole: a module of headers alone (an interface library) has no archive to
# link whole, so it is linked plainly and brings what it uses. Decided when the build is generated,
# since a module may name one declared in a later folder.
function(_corvane_whole out mod)
  set(${out} "$<IF:$<STREQUAL:$<TARGET_PROPERTY:${mod},TYPE>,INTERFACE_LIBRARY>,${mod},$<LINK_LIBRARY:WHOLE_ARCHIVE,${mod}>>" PARENT_SCOPE)
endfunction()

# corvane_module(NAME SOURCES ... [DEPS ...] [USES ...] [BOOKS ...])
# A static library of guest functions or host code, with its public headers in include/. Its object
# files register guest functions at static initialisation, so consumers must link it whole: use
# corvane_link_modules. DEPS are ordinary libraries.
#
# Every module also has an address book: the interface target NAME_book (named NAME::book where it is
# used), which carries the module's include/ and the books its headers need, and no code. BOOKS names
# the modules whose headers this one includes for their addresses, record layouts or interfaces only:
# their books are linked, their code is not, and a program, test or bench that wants their functions
# in the table lists them itself. USES names the modules this one calls host C++ functions of
# directly (not through the guest table): the used module is then linked whole wherever this one is,
# so its functions stand in the table too.
function(corvane_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;USES;BOOKS" ${ARGN})
  # The modules named under USES and BOOKS, in the order written: their headers are searched in that
  # order whichever way each is linked, so moving a name from USES to BOOKS leaves the search path as
  # it was.
  set(named "")
  set(section "")
  foreach(arg ${ARGN})
    if(arg MATCHES "^(SOURCES|DEPS|USES|BOOKS)$")
      set(section ${arg})
    elseif(section STREQUAL "USES" OR section STREQUAL "BOOKS")
      list(APPEND named "${section}:${arg}")
    endif()
  endforeach()
  add_library(${name}_book INTERFACE)
  add_library(${name}::book ALIAS ${name}_book)
  target_include_directories(${name}_book INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name}_book INTERFACE rexruntime ${M_DEPS})
  foreach(entry ${named})
    string(REGEX REPLACE "^[A-Z]+:" "" mod ${entry})
    target_link_libraries(${name}_book INTERFACE ${mod}::book)
  endforeach()

  # A module of headers alone (a subsystem's root whose routines all live in its groups) is an
  # interface library: naming it links what it uses and nothing of its own.
  if(M_SOURCES)
    add_library(${name} STATIC ${M_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_link_libraries(${name} ${scope} rexruntime ${M_DEPS})
  foreach(entry ${named})
    string(REGEX REPLACE "^[A-Z]+:" "" mod ${entry})
    if(entry MATCHES "^USES:")
      _corvane_whole(whole ${mod})
      target_link_libraries(${name} ${scope} "${whole}")
    else()
      target_link_libraries(${name} ${scope} ${mod}::book)
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY CORVANE_MODULE_DEPS ${M_USES})
  target_include_directories(${name} ${scope} ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set_property(GLOBAL APPEND PROPERTY CORVANE_MODULES ${name})
endfunction()

# Links module libraries whole, so that their guest-function registrations are kept. The linking
# happens once every folder is read: a module that another wanted module already brings in through its
# USES is not linked a second time (the linker would see its objects twice).
function(corvane_link_modules target)
  set_property(TARGET ${target} APPEND PROPERTY CORVANE_WANTED_MODULES ${ARGN})
  get_property(scheduled TARGET ${target} PROPERTY CORVANE_LINK_SCHEDULED)
  if(NOT scheduled)
    set_property(TARGET ${target} PROPERTY CORVANE_LINK_SCHEDULED TRUE)
    # Deferred arguments are expanded when the call runs, so the target name is written in now.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _corvane_link_wanted_modules \"${target}\")")
  endif()
endfunction()

function(_corvane_link_wanted_modules target)
  get_property(wanted TARGET ${target} PROPERTY CORVANE_WANTED_MODULES)
  list(REMOVE_DUPLICATES wanted)
  set(reached "")
  set(queue ${wanted})
  # A test kit that links modules whole names them in its own CORVANE_MODULE_DEPS: those and what they
  # use are reached already, also where the kit comes through another kit the test names.
  get_property(kits TARGET ${target} PROPERTY CORVANE_KITS)
  set(seen_kits "")
  while(kits)
    list(POP_FRONT kits kit)
    if(NOT TARGET ${kit} OR kit IN_LIST seen_kits)
      continue()
    endif()
    list(APPEND seen_kits ${kit})
    get_target_property(kit_modules ${kit} CORVANE_MODULE_DEPS)
    if(kit_modules)
      list(APPEND queue ${kit})
    endif()
    get_target_property(kit_links ${kit} INTERFACE_LINK_LIBRARIES)
    if(kit_links)
      list(APPEND kits ${kit_links})
    endif()
  endwhile()
  while(queue)
    list(POP_FRONT queue mod)
    get_property(deps TARGET ${mod} PROPERTY CORVANE_MODULE_DEPS)
    foreach(dep ${deps})
      if(NOT dep IN_LIST reached)
        list(APPEND reached ${dep})
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
  foreach(mod ${wanted})
    if(NOT mod IN_LIST reached)
      _corvane_whole(whole ${mod})
      target_link_libraries(${target} PRIVATE "${whole}")
    endif()
  endforeach()
endfunction()

# A test program's own sources are assertions, fixtures and fakes, not the code under test: they are
# built with light optimisation (-Og, which clang takes as -O1) and line tables alone, which takes half
# the code generation of the build type's -O2 -g, and a failing test's output and a sanitizer's stack
# still name their lines. The modules under test keep the build type's flags.
function(corvane_test_compile_options target)
  target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")
endfunction()

# Test programs whose test files give one name two meanings at file scope (a constant or helper of
# the same name in two files' anonymous namespaces), so they are not compiled in batches.
set(CORVANE_TESTS_APART
    game_assets_id_objects_tests
    game_audio_a_core_service_tests
    game_audio_b_files_services_tests
    game_bridges_memory_tests
    game_bridges_pause_tests
    game_coprocessor_commands_tests
    game_emu_native_routines_tests
    game_graphics_textures_tests
    game_hud_menus_tests
    game_hud_play_tests
    game_online_lobby_tests
    game_online_protocol_tests
    game_online_rounds_tests
    game_online_traffic_tests
    game_scenes_flow_tests
    game_services_core_tests
    game_shared_store_store_tests
    game_shell_front_tests
    game_shell_run_tests
    game_sound_b_engine_streaming_tests
    game_sound_b_processing_render_graph_tests
    game_sound_output_tests
    game_support_calendar_tests
    game_top_level_frame_tests
    game_top_level_memory_tests
    guest_tests)

# corvane_test(NAME [THREADS] SOURCES ... [MODULES ...] [DEPS ...])
# One GoogleTest executable registered with CTest. MODULES are linked whole. THREADS marks a program
# that starts a thread: its tests carry the label `threads`, and the ThreadSanitizer tree builds and
# runs only such programs. The plain tree fails a test that starts a thread in a program not marked
# so (platform/rex/testing/src/thread_census.cpp).
function(corvane_test name)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "THREADS" "TIMEOUT" "SOURCES;MODULES;DEPS;PROPERTIES" ${ARGN})
  if(CORVANE_TSAN AND NOT T_THREADS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  corvane_test_compile_options(${name})
  # A test program's files are compiled in batches of eight, which saves most of the time spent on
  # the headers and templates they share; a program whose test files give one name two meanings at
  # file scope is listed in CORVANE_TESTS_APART and keeps one object per file.
  if(NOT name IN_LIST CORVANE_TESTS_APART)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(TARGET rex_test_headers)
    target_precompile_headers(${name} REUSE_FROM rex_test_headers)
  endif()
  if(CORVANE_SANITIZE OR CORVANE_TSAN)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/rex/testing/src/sanitizer_options.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/rex/testing/src/sanitizer_options.cpp TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  elseif(NOT T_THREADS)
    # The sanitizers intercept thread creation themselves; the census watches it in the plain build.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/rex/testing/src/thread_census.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/rex/testing/src/thread_census.cpp TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  corvane_link_modules(${name} ${T_MODULES})
  target_link_libraries(${name} PRIVATE rex_testing GTest::gtest GTest::gmock ${T_DEPS})
  set_property(TARGET ${name} PROPERTY CORVANE_KITS ${T_DEPS})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The sanitizers slow a test several times over (ThreadSanitizer most).
  if(CORVANE_SANITIZE OR CORVANE_TSAN)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  if(T_THREADS)
    list(APPEND T_PROPERTIES LABELS threads)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
endfunction()

# corvane_bench(NAME SOURCES ... [MODULES ...] [DEPS ...])
function(corvane_bench name)
  if(NOT CORVANE_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;MODULES;DEPS" ${ARGN})
  # A bench that drives its module through the tests' fixtures needs their support library, which
  # exists only with the tests.
  foreach(dep ${B_DEPS})
    if(dep MATCHES "_testing$" AND NOT TARGET ${dep})
      message(STATUS "${name} is not built: it needs ${dep}, which comes with CORVANE_BUILD_TESTS")
      return()
    endif()
  endforeach()
  add_executable(${name} ${B_SOURCES})
  corvane_link_modules(${name} ${B_MODULES})
  target_link_libraries(${name} PRIVATE rexruntime benchmark::benchmark corvane_bench_support ${B_DEPS})
endfunction()

# Links every module library declared anywhere in the tree into the target (called once all folders
# are read).
function(corvane_link_all_modules target)
  get_property(mods GLOBAL PROPERTY CORVANE_MODULES)
  set_property(TARGET ${target} APPEND PROPERTY CORVANE_WANTED_MODULES ${mods})
  _corvane_link_wanted_modules(${target})
endfunction()

# corvane_fuzz(NAME [SOURCES ...] [MODULES ...] [DEPS ...])
# One libFuzzer harness of a module, declared in the module's fuzz/ folder, built only with
# CORVANE_FUZZ=ON: NAME_fuzz from NAME_fuzz.cpp (or SOURCES), its seed inputs in corpus/NAME/ and,
# where the format has keywords, its dictionary NAME.dict beside it. MODULES are linked whole. CTest
# runs it as fuzz.NAME: every seed, then new inputs for CORVANE_FUZZ_SECONDS seconds, with the
# inputs it finds kept in the build folder (fuzz/NAME/) and a crashing one written there too.
function(corvane_fuzz name)
  if(NOT CORVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;MODULES;DEPS" ${ARGN})
  if(NOT F_SOURCES)
    set(F_SOURCES ${name}_fuzz.cpp)
  endif()
  set(target ${name}_fuzz)
  add_executable(${target} ${F_SOURCES})
  corvane_link_modules(${target} ${F_MODULES})
  target_link_libraries(${target} PRIVATE rex_fuzzing ${F_DEPS})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(corvane_fuzzers ${target})

  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "fuzz harness ${name}: no seed corpus in ${seeds}")
  endif()
  set(work ${CMAKE_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${work}/corpus)
  set(dict)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
    set(dict -dict=${CMAKE_CURRENT_SOURCE_DIR}/${name}.dict)
  endif()
  # A host allocation above 512 MiB or an input taking 20 s counts as a finding.
  add_test(NAME fuzz.${name}
           COMMAND ${target} -max_total_time=${CORVANE_FUZZ_SECONDS} -timeout=20 -rss_limit_mb=3072
                   -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix=${work}/ ${dict}
                   ${work}/corpus ${seeds})
  math(EXPR limit "${CORVANE_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()

# corvane_image_data(OWNER SOURCES ... USES ... [BOOKS ...])
# Image data: what the game's code reads at fixed guest addresses (virtual tables, tables, constants),
# laid by layers that register themselves with REX_IMAGE_DATA and that the runtime lays when it sets
# up guest memory. Image data names the addresses its owners publish, so each owner's data is a
# library of its own, corvane_image_data_OWNER, that uses only that owner: a test links the data of
# the modules it exercises and nothing more. An owner declares its library in
# <module>/image_data/<name>.cmake, with SOURCES relative to the module's folder (image_data/...), as
# the module's own CMakeLists.txt names its src/ files. BOOKS names the modules whose addresses it lays
# without wanting their code, as corvane_module's BOOKS does.
function(corvane_image_data owner)
  cmake_parse_arguments(D "" "" "SOURCES;USES;BOOKS" ${ARGN})
  get_filename_component(module_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
  list(TRANSFORM D_SOURCES PREPEND ${module_dir}/)
  corvane_module(corvane_image_data_${owner} SOURCES ${D_SOURCES} USES ${D_USES} BOOKS ${D_BOOKS})
  _corvane_drop_own_headers(corvane_image_data_${owner})
  set_property(GLOBAL APPEND PROPERTY CORVANE_IMAGE_DATA_LIBRARIES corvane_image_data_${owner})
endfunction()

# Image data publishes no headers: the include/ folder corvane_module gives a module would be the top
# folder's, where the declarations are read.
function(_corvane_drop_own_headers library)
  foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(dirs ${library} ${property})
    list(REMOVE_ITEM dirs ${CMAKE_CURRENT_SOURCE_DIR}/include)
    set_property(TARGET ${library} PROPERTY ${property} ${dirs})
  endforeach()
endfunction()

# Reads every image-data declaration of the tree (platform/, src/ and game/, in the order of their
# paths, so the program links them the same way whatever order the folders were read in) and gathers
# their libraries into corvane_image_data for the program.
function(corvane_add_image_data)
  set(declarations "")
  foreach(layer platform src game)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${layer}/*.cmake)
    list(FILTER found INCLUDE REGEX "/image_data/[^/]+\\.cmake$")
    list(APPEND declarations ${found})
  endforeach()
  list(SORT declarations)
  foreach(declaration ${declarations})
    include(${declaration})
  endforeach()
  get_property(libraries GLOBAL PROPERTY CORVANE_IMAGE_DATA_LIBRARIES)
  # The gathering library has no code of its own.
  set(source ${CMAKE_BINARY_DIR}/image_data/corvane_image_data.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Every owner's image data, gathered for the program.\n")
  corvane_module(corvane_image_data SOURCES ${source} USES ${libraries})
  _corvane_drop_own_headers(corvane_image_data)
endfunction()
