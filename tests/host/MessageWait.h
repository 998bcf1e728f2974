#pragma once

#include "../support/WaitFor.h"

#include <juce_events/juce_events.h>

namespace kestrin::testing
{
/** Runs the message loop in short slices until condition() holds or timeoutMs have passed. */
template <typename Condition>
bool pumpUntil (Condition&& condition, int timeoutMs = 20000)
{
    return waitFor (condition, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }, timeoutMs);
}
} // namespace kestrin::testing
