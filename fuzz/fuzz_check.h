// What every fuzz target needs: a broken expectation ends the run like a crash does.
#pragma once

#include <cstdio>
#include <cstdlib>

#define TLW_FUZZ_REQUIRE(cond)                                                   \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "expectation failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                              \
    }                                                                            \
  } while (0)
