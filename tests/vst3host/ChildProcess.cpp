/*
 * Runs a test body in a forked child and classifies how the child ended. The child runs the body,
 * maps its outcome to exit code 0, 1 or 2, and leaves through _exit. The parent polls waitpid
 * every 5 ms until the child ends or the timeout passes, and kills it in the latter case. A fork
 * or waitpid error is reported as exit code -1. describe turns the ChildResult into the message
 * shown when a test fails.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace rawhost
{
std::string ChildResult::describe() const
{
    // Timeout is checked first because a killed child has exited false, and its signal fields
    // would describe only the kill.
    if (timedOut)
        return "the child did not finish in time and was killed";
    if (exited)
        return exitCode == 0 ? "the child passed"
                             : exitCode == 2 ? "the child threw an exception"
                                             : "the child exited with code " + std::to_string (exitCode) + " (a check failed or a sanitizer reported)";
    return "the child was killed by signal " + std::to_string (signal) + " (" + strsignal (signal) + ")";
}

ChildResult runInChild (const std::function<void()>& body, std::chrono::seconds timeout)
{
    // Flushing before fork keeps buffered output from being copied into the child and written
    // twice.
    std::fflush (stdout);
    std::fflush (stderr);

    const auto pid = fork();
    if (pid < 0)
    {
        // A failed fork counts as exited with code -1, so passed() is false.
        ChildResult failed;
        failed.exited = true;
        failed.exitCode = -1;
        return failed;
    }

    if (pid == 0)
    {
        // The child inherits this test's failure state. Only failures that are new since this
        // point make the exit code 1.
        const auto failedBefore = ::testing::Test::HasFailure();
        int code = 0;
        // An exception must end the child here: let through, the test framework would
        // catch it and go on to run the parent's remaining tests in the child.
        try
        {
            body();
            code = ::testing::Test::HasFailure() && ! failedBefore ? 1 : 0;
        }
        catch (const std::exception& e)
        {
            std::fprintf (stderr, "the child threw: %s\n", e.what());
            code = 2;
        }
        catch (...)
        {
            std::fprintf (stderr, "the child threw an exception of an unknown type\n");
            code = 2;
        }
        // These flushes are needed because _exit does not flush stdio buffers.
        std::fflush (stdout);
        std::fflush (stderr);
        // No exit handlers: they belong to the parent's test program.
        _exit (code);
    }

    // A loaded machine may take long; only a hung child is killed.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ChildResult result;
    int status = 0;

    for (;;)
    {
        // With WNOHANG, waitpid returns 0 while the child still runs.
        const auto done = waitpid (pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
        {
            result.exited = true;
            result.exitCode = -1;
            return result;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            // The blocking waitpid after the kill reaps the child. The result then has timedOut
            // set and exited left false.
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            result.timedOut = true;
            return result;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    if (WIFEXITED (status))
    {
        result.exited = true;
        result.exitCode = WEXITSTATUS (status);
    }
    else if (WIFSIGNALED (status))
    {
        result.signal = WTERMSIG (status);
    }
    return result;
}
} // namespace rawhost
