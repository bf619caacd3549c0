# zz_module(NAME DEPS...): one shared library per engine module or game subsystem,
# built from every source in the calling folder. Shared libraries keep the static
# registrations of component types alive without whole-archive tricks.
function(zz_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp")
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic)
  target_link_options(${name} PUBLIC -Wl,--no-as-needed)
  set_property(GLOBAL APPEND PROPERTY ZZ_MODULES ${name})
endfunction()

# zz_tests(NAME DEPS...): one GoogleTest executable from every source in the calling folder.
function(zz_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic)
  target_compile_definitions(${name} PRIVATE ZZ_CONTENT_DIR="${ZZ_CONTENT_DIR}"
    ZZ_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The case names come from each suite's name generator, not from printing its values. The label
  # is the executable's name, so a pass can run the tests of some executables only (the
  # sanitizer pass of tools/setup.sh test).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;ZZ_CONTENT_DIR=${ZZ_CONTENT_DIR}" LABELS ${name})
endfunction()

# zz_add_subdirs(): add every direct subfolder that has a CMakeLists.txt, so that
# modules added by different people need no edit of a shared list.
function(zz_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()
