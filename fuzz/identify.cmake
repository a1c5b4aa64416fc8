# fuzz_identify: zvoice identify (tools/identify) fed any bytes. Included by
# CMakeLists.txt after containers.cmake.
#  - fuzz_identify_replay links zvoice_core when the tool is built, and
#    replays corpus/identify as a test;
#  - fuzz_identify, under ZT_BUILD_FUZZERS, adds tools/identify to the
#    instrumented zvoice_core that containers.cmake makes when the tool is
#    not configured.
if(TARGET zvoice_core AND ZT_BUILD_TOOLS)
  add_executable(fuzz_identify_replay fuzz_identify.cpp replay_main.cpp)
  target_link_libraries(fuzz_identify_replay PRIVATE zvoice_core zt_warnings)
  if(ZT_BUILD_TESTS)
    add_test(NAME fuzz_identify_replay
      COMMAND fuzz_identify_replay ${CMAKE_CURRENT_SOURCE_DIR}/corpus/identify)
  endif()
endif()

if(ZT_BUILD_FUZZERS)
  if(NOT ZT_BUILD_TOOLS)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tools/identify tools_identify)
  endif()
  add_executable(fuzz_identify fuzz_identify.cpp)
  target_compile_options(fuzz_identify PRIVATE -fsanitize=fuzzer ${zt_fuzz_sanitizers})
  target_link_options(fuzz_identify PRIVATE -fsanitize=fuzzer ${zt_fuzz_sanitizers})
  target_link_libraries(fuzz_identify PRIVATE zvoice_core zt_warnings)
  add_dependencies(zt_fuzzers fuzz_identify)
endif()
