# fuzz_containers: zvoice's container and stream readers (tools/containers,
# tools/streams, tools/audio) under libFuzzer. Included by CMakeLists.txt.
#  - fuzz_containers_replay links zvoice_core when the tool is built, and
#    replays corpus/containers as a test;
#  - fuzz_containers, under ZT_BUILD_FUZZERS, compiles the parts of
#    zvoice_core that read input with the fuzzer's coverage instrumentation
#    and sanitizers, over the instrumented library. The fuzz build configures
#    without the tool, so the parts come straight from their folders.
if(TARGET zvoice_core)
  add_executable(fuzz_containers_replay fuzz_containers.cpp replay_main.cpp)
  target_link_libraries(fuzz_containers_replay PRIVATE zvoice_core zt_warnings)
  if(ZT_BUILD_TESTS)
    add_test(NAME fuzz_containers_replay
      COMMAND fuzz_containers_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus/containers)
  endif()
endif()

if(ZT_BUILD_FUZZERS)
  if(TARGET zvoice_core)
    set(zt_fuzz_tool_core zvoice_core)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
    pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
    find_package(Threads REQUIRED)
    # The parts list their own sources into a target of this name.
    add_library(zvoice_core STATIC)
    target_include_directories(zvoice_core PUBLIC ${PROJECT_SOURCE_DIR}/tools)
    target_compile_options(zvoice_core PRIVATE -fsanitize=fuzzer-no-link ${zt_fuzz_sanitizers})
    target_link_libraries(zvoice_core PUBLIC zt_voice_fuzz PkgConfig::SNDFILE PkgConfig::SOXR
      Threads::Threads PRIVATE zt_warnings)
    foreach(part codecs streams audio containers)
      add_subdirectory(${PROJECT_SOURCE_DIR}/tools/${part} tools_${part})
    endforeach()
    set(zt_fuzz_tool_core zvoice_core)
  endif()
  add_executable(fuzz_containers fuzz_containers.cpp)
  target_compile_options(fuzz_containers PRIVATE -fsanitize=fuzzer ${zt_fuzz_sanitizers})
  target_link_options(fuzz_containers PRIVATE -fsanitize=fuzzer ${zt_fuzz_sanitizers})
  target_link_libraries(fuzz_containers PRIVATE ${zt_fuzz_tool_core} zt_warnings)
  add_dependencies(zt_fuzzers fuzz_containers)
endif()
