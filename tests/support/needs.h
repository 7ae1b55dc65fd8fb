// A test that needs a tool from a Debian package. Where the package is
// missing the test is skipped, but never under CI (CI=true): there a missing
// package is an install step that went wrong, so the test fails naming it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

#define ZORVA_NEEDS(available, package)                                                   \
  do {                                                                                    \
    if (!(available)) {                                                                   \
      if (RunningUnderCi()) FAIL() << "the Debian package " package " is not installed"; \
      GTEST_SKIP() << "the Debian package " package " is not installed";                  \
    }                                                                                     \
  } while (false)
