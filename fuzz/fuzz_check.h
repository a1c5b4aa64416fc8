// The check of every fuzz target: a broken promise aborts, and libFuzzer
// and the replay programs report it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ZT_FUZZ_CHECK(cond, what)                                                                  \
  do {                                                                                             \
    if (!(cond)) {                                                                                 \
      std::fprintf(stderr, "broken promise: %s (%s) at %s:%d\n", what, #cond, __FILE__, __LINE__); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)
