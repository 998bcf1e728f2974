#pragma once

// Waiting in tests: a loaded machine may take seconds for what an idle one does
// in milliseconds, so a test waits for the condition it needs, with a generous
// deadline, never for a fixed time. Only a check that nothing happened keeps a
// fixed wait.
#include <chrono>

namespace kestrin::testing
{
/**
    Calls step() (run the message loop a little, or sleep) until condition()
    holds or timeoutMs have passed; returns condition()'s last answer. The caller
    still checks what it waited for, so a timeout fails with the usual message.
*/
template <typename Condition, typename Step>
bool waitFor (Condition&& condition, Step&& step, int timeoutMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        step();
    }
    return true;
}
} // namespace kestrin::testing
