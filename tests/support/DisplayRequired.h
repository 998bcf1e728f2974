#pragma once

// Window tests need an X display. Without one they skip, unless the run says it must
// have one (KESTRIN_REQUIRE_DISPLAY=1, which scripts/test.sh sets): then they fail.
#include "XUser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kestrin::testing
{
inline bool displayRequired()
{
    const char* require = std::getenv ("KESTRIN_REQUIRE_DISPLAY");
    return require != nullptr && std::string (require) == "1";
}
} // namespace kestrin::testing

/** In a test body or SetUp: skips the test, or fails it, when there is no X display. */
#define KESTRIN_SKIP_WITHOUT_DISPLAY()                                                       \
    do                                                                                       \
    {                                                                                        \
        if (! kestrin::testing::displayAvailable())                                          \
        {                                                                                    \
            if (kestrin::testing::displayRequired())                                         \
                FAIL() << "no X display: DISPLAY must name a running server";                \
            GTEST_SKIP() << "no X display";                                                  \
        }                                                                                    \
    } while (false)
