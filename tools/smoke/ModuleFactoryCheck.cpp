/*
 * Loads a built VST3 module straight from its bundle with the dynamic loader, without a host, and
 * checks its entry points and factory. checkModuleFactory opens the library and calls the
 * platform's init entry. It then reads the factory info, hands the factory to checkClasses,
 * releases it and calls the exit entry. Each finding goes to SmokeChecks as a named pass or fail.
 * checkClasses reads each class's description through the version 2 and 3 factory interfaces and
 * compares its fields with fixed expected values.
 */
#include "ModuleFactoryCheck.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <cstring>

namespace kestrin::smoke
{
namespace
{
using namespace Steinberg;

#if JUCE_WINDOWS
// The module's path inside the bundle differs by platform. The init entry takes the library's
// native handle on Linux and no argument on Windows.
constexpr const char* moduleInBundle = "Contents/x86_64-win/Kestrin.vst3";
using InitProc = bool (*)();
#else
constexpr const char* moduleInBundle = "Contents/x86_64-linux/Kestrin.so";
using InitProc = bool (*) (void*);
#endif
using ExitProc = bool (*)();

// Factory strings are fixed-size char arrays that need not end in a zero, so strnlen caps the
// length at the array size.
juce::String fixed (const char8* text, size_t size) { return juce::String (text, strnlen (text, size)); }

juce::String fromUtf16 (const char16* text, size_t size)
{
    juce::String result;
    // Stops at a zero or after size units, appending each UTF-16 unit as one character.
    for (size_t i = 0; i < size && text[i] != 0; ++i)
        result += static_cast<juce::juce_wchar> (text[i]);
    return result;
}

void checkClasses (IPluginFactory& factory, SmokeChecks& checks)
{
    checks.expect (factory.countClasses() == 2, "the factory has two classes (" + juce::String (factory.countClasses()) + ")");

    IPluginFactory2* factory2 = nullptr;
    IPluginFactory3* factory3 = nullptr;
    // Both pointers start null, so an interface that is not provided reads as absent. Each one
    // obtained holds a reference that is released on both exits of this function.
    factory.queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2));
    factory.queryInterface (IPluginFactory3_iid, reinterpret_cast<void**> (&factory3));
    if (! checks.expect (factory2 != nullptr && factory3 != nullptr, "the factory has the version 2 and 3 interfaces"))
    {
        if (factory2 != nullptr) factory2->release();
        if (factory3 != nullptr) factory3->release();
        return;
    }

    // Index i is checked against categories[i], so the factory must list the audio effect class
    // first and its controller second.
    const char* categories[] = { kVstAudioEffectClass, kVstComponentControllerClass };
    TUID ids[2] {};
    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 info;
        PClassInfoW wide;
        const juce::String which = "class " + juce::String (i);
        if (! checks.expect (factory2->getClassInfo2 (i, &info) == kResultOk && factory3->getClassInfoUnicode (i, &wide) == kResultOk,
                             which + " info is readable"))
            continue;

        std::memcpy (ids[i], info.cid, sizeof (TUID));
        checks.expectEqual (fixed (info.category, sizeof (info.category)), categories[i], which + " category");
        checks.expectEqual (fixed (info.name, sizeof (info.name)), "Kestrin", which + " name");
        checks.expectEqual (fromUtf16 (wide.name, PClassInfo::kNameSize), "Kestrin", which + " Unicode name");
        checks.expectEqual (fixed (info.vendor, sizeof (info.vendor)), "Pellamy", which + " vendor");
        checks.expectEqual (fixed (info.version, sizeof (info.version)), "0.3.0", which + " version");
        checks.expectEqual (fixed (info.sdkVersion, sizeof (info.sdkVersion)), kVstVersionString, which + " SDK version");
        checks.expectEqual (fixed (info.subCategories, sizeof (info.subCategories)), "Fx|Distortion", which + " subcategories");
        checks.expect (info.classFlags == 0, which + " class flags are 0");
        checks.expect (info.cardinality == PClassInfo::kManyInstances, which + " allows any number of instances");
    }
    checks.expect (std::memcmp (ids[0], ids[1], sizeof (TUID)) != 0, "the two classes have different IDs");

    factory2->release();
    factory3->release();
}
} // namespace

void checkModuleFactory (const juce::File& bundle, SmokeChecks& checks)
{
    const auto file = bundle.getChildFile (moduleInBundle);
    juce::DynamicLibrary module;
    if (! checks.expect (module.open (file.getFullPathName()), "the module " + file.getFullPathName() + " loads"))
        return;

#if JUCE_WINDOWS
    auto* init = reinterpret_cast<InitProc> (module.getFunction ("InitDll"));
    auto* exit = reinterpret_cast<ExitProc> (module.getFunction ("ExitDll"));
    const juce::String initName ("InitDll"), exitName ("ExitDll");
#else
    auto* init = reinterpret_cast<InitProc> (module.getFunction ("ModuleEntry"));
    auto* exit = reinterpret_cast<ExitProc> (module.getFunction ("ModuleExit"));
    const juce::String initName ("ModuleEntry"), exitName ("ModuleExit");
#endif
    auto* getFactory = reinterpret_cast<GetFactoryProc> (module.getFunction ("GetPluginFactory"));
    if (! checks.expect (init != nullptr && exit != nullptr && getFactory != nullptr,
                         "the module exports GetPluginFactory, " + initName + " and " + exitName))
        return;

#if JUCE_WINDOWS
    checks.expect (init(), initName + " reports success");
#else
    // On Linux the entry receives the library's native handle.
    checks.expect (init (module.getNativeHandle()), initName + " reports success");
#endif

    // A failed init is reported but does not stop the run: the factory is still requested and the
    // exit entry still called.
    if (auto* factory = getFactory(); checks.expect (factory != nullptr, "GetPluginFactory returns a factory"))
    {
        PFactoryInfo info;
        if (checks.expect (factory->getFactoryInfo (&info) == kResultOk, "the factory info is readable"))
        {
            checks.expectEqual (fixed (info.vendor, sizeof (info.vendor)), "Pellamy", "factory vendor");
            checks.expectEqual (fixed (info.url, sizeof (info.url)), "", "factory URL");
            checks.expectEqual (fixed (info.email, sizeof (info.email)), "", "factory e-mail");
            checks.expect (info.flags == PFactoryInfo::kUnicode, "the factory declares Unicode strings and nothing else");
        }
        checkClasses (*factory, checks);
        // The factory is released before the exit entry runs, so this code holds no reference into
        // the module when it shuts down.
        factory->release();
    }

    // Reached whenever all three entries were found, even if init or the factory failed. The
    // library itself closes when module goes out of scope.
    checks.expect (exit(), exitName + " reports success");
}

} // namespace kestrin::smoke
