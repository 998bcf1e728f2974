#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace rawhost
{
/** How a child process ended. */
struct ChildResult
{
    bool exited = false;    ///< ended through exit(); otherwise killed by a signal or timed out
    int exitCode = 0;
    int signal = 0;
    bool timedOut = false;

    bool passed() const { return exited && exitCode == 0; }
    std::string describe() const;
};

/** Runs body in a forked child and waits for it (at most timeout, then kills it).
    The child ends with exit code 0 when body returns without a GoogleTest failure,
    1 when it records one (the failures are printed by the child), 2 when body
    throws; a crash, an abort
    or a sanitizer report ends it otherwise. The caller's process never loads the
    module, so it stays single-threaded and survives whatever the child does. */
ChildResult runInChild (const std::function<void()>& body,
                        std::chrono::seconds timeout = std::chrono::seconds (300));
} // namespace rawhost

/** Runs the statements in a child process; a crash there fails the current test. */
#define RAWHOST_IN_CHILD(...)                                                   \
    do                                                                          \
    {                                                                           \
        const auto rawhostChildResult = ::rawhost::runInChild ([&] { __VA_ARGS__; }); \
        EXPECT_TRUE (rawhostChildResult.passed()) << rawhostChildResult.describe(); \
    } while (false)
