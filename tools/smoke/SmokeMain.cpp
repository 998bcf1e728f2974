// Loads a built Kestrin.vst3 the way a host does and checks what a host relies on:
// the module's entry points and factory, the classes, parameters and programs, a
// state round trip between two instances, a fixed render and, when asked, the
// editor. Built for Linux and for Windows, so the two modules can be compared.
//
//   kestrin_smoke <Kestrin.vst3> [--render=<file>] [--expect=<file>]
//                 [--editor [--snapshot=<file.png>]]
//
// --render writes the fixed render's samples; --expect compares them bit for bit
// with a render written by another build; --snapshot saves the opened editor as a
// PNG for a look by eye. Exits non-zero when a check fails.
#include "HostedPlugin.h"
#include "ImageCodecCheck.h"
#include "ModuleFactoryCheck.h"
#include "ScreenCapture.h"
#include "SmokeChecks.h"
#include "TestRender.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
using kestrin::smoke::SmokeChecks;

// Command-line choices. A default-constructed File means the option was not given, and that is how
// the checks decide whether to write, compare or snapshot.
struct Options
{
    juce::File bundle, renderTo, expected, snapshot;
    bool openEditor = false;
};

// Runs the message loop for the given milliseconds, so that asynchronous parameter, program and
// window updates land before the next check reads them.
void pumpMessages (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// The parameter's display text for its current normalised value. The round trip compares these
// texts rather than raw floats.
juce::String textOf (juce::AudioProcessorParameter& p) { return p.getText (p.getValue(), 1024); }

// Loads a fresh instance at the render's sample rate with blocks of up to 512 and records the
// result as a check. A null result lets callers skip their remaining steps.
std::unique_ptr<juce::AudioPluginInstance> load (const Options& options, SmokeChecks& checks)
{
    juce::String error;
    auto plugin = kestrin::hosting::loadVst3Bundle (options.bundle.getFullPathName(), kestrin::smoke::TestRender::sampleRate, 512, error);
    checks.expect (plugin.instance != nullptr, "the host creates an instance" + (error.isEmpty() ? juce::String() : ": " + error));
    return std::move (plugin.instance);
}

// Loads its own instance to check the description, parameter names and program list a host
// displays.
void checkWhatTheHostSees (const Options& options, SmokeChecks& checks)
{
    juce::String error;
    auto plugin = kestrin::hosting::loadVst3Bundle (options.bundle.getFullPathName(), kestrin::smoke::TestRender::sampleRate, 512, error);
    if (! checks.expect (plugin.instance != nullptr, "the host creates an instance" + (error.isEmpty() ? juce::String() : ": " + error)))
        return;

    const auto& d = plugin.description;
    checks.expectEqual (d.name, "Kestrin", "described name");
    checks.expectEqual (d.manufacturerName, "Pellamy", "described vendor");
    checks.expectEqual (d.version, "0.3.0", "described version");
    checks.expectEqual (d.category, "Fx|Distortion", "described category");

    auto& p = *plugin.instance;
    const auto& params = p.getParameters();
    checks.expect (params.size() == 24, juce::String (params.size()) + " parameters (22, bypass and program)");
    // Names are looked up only when the count matches, so a wrong layout produces one failure
    // instead of indexing out of range.
    if (params.size() == 24)
    {
        checks.expectEqual (params[0]->getName (1024), "Input", "parameter 0");
        checks.expectEqual (params[21]->getName (1024), "Band 4 bypass", "parameter 21");
        checks.expectEqual (params[22]->getName (1024), "Bypass", "parameter 22");
        checks.expectEqual (params[23]->getName (1024), "Program", "parameter 23");
        checks.expectEqual (textOf (*params[16]), "22050", "default of parameter 16");
    }
    checks.expect (p.getNumPrograms() == 41, juce::String (p.getNumPrograms()) + " programs");
    checks.expectEqual (p.getProgramName (0), "Default", "program 0");
    checks.expectEqual (p.getProgramName (40), "Fuzz Drums", "program 40");
}

void checkStateRoundTrip (const Options& options, SmokeChecks& checks)
{
    auto first = load (options, checks);
    auto second = load (options, checks);
    if (first == nullptr || second == nullptr)
        return;

    // Program 21 is selected and the messages are pumped first, so the edits below are made on top
    // of that program and the program choice itself must survive the round trip.
    first->setCurrentProgram (21);
    pumpMessages (50);
    auto& params = first->getParameters();
    for (int i : { 0, 3, 17, 19 })
    {
        params[i]->beginChangeGesture();
        // Parameter 3 gets 0.75, which the solo check below expects to read as "Band 3". The
        // others get 0.3 plus a hundredth of their index, for example 0.47 for parameter 17. Each
        // edit is wrapped in a gesture, as a host would make it.
        params[i]->setValueNotifyingHost (i == 3 ? 0.75f : 0.3f + 0.01f * static_cast<float> (i));
        params[i]->endChangeGesture();
    }
    pumpMessages (50);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    // The state is checked only by its first four bytes, not parsed.
    checks.expect (state.getSize() > 4 && std::memcmp (state.getData(), "VC2!", 4) == 0, "the state is the framework's binary XML");

    // The same bytes go into the fresh second instance, which must then read the same as the
    // first.
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // Loading its own state refreshes the first instance's cached parameter values too.
    first->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    pumpMessages (50);

    // The program selection must come back from the state, not only the parameter values.
    checks.expect (second->getCurrentProgram() == 21, "the restored instance is on program 21");
    int sameTexts = 0;
    // Only the 22 parameters before bypass and program are compared. Each is compared by its
    // display text against the first instance.
    for (int i = 0; i < 22; ++i)
        sameTexts += textOf (*second->getParameters()[i]) == textOf (*params[i]) ? 1 : 0;
    checks.expect (sameTexts == 22, juce::String (sameTexts) + " of 22 parameters read the same after the round trip");
    checks.expectEqual (textOf (*second->getParameters()[3]), "Band 3", "restored solo band");

    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Saving again must give byte-identical data. This catches values that load correctly but are
    // stored differently.
    checks.expect (again == state, "the restored instance saves the same state");
}

void checkRender (const Options& options, SmokeChecks& checks)
{
    auto instance = load (options, checks);
    if (instance == nullptr)
        return;

    const auto output = kestrin::smoke::TestRender::run (*instance);
    bool finite = true;
    for (auto s : output)
        finite = finite && std::isfinite (s);
    // A single non-finite sample, or an empty output, fails this check.
    checks.expect (finite && ! output.empty(), "the render is " + juce::String (output.size()) + " finite samples");

    // Writing is recorded as its own check, so an unwritable path fails the run.
    if (options.renderTo != juce::File())
        checks.expect (kestrin::smoke::writeRender (options.renderTo, output), "render written to " + options.renderTo.getFullPathName());

    if (options.expected != juce::File())
    {
        const auto expected = kestrin::smoke::readRender (options.expected);
        const auto difference = kestrin::smoke::compareRenders (output, expected);
        // An unreadable reference file comes back empty. That fails here even though the
        // comparison alone would report only a length mismatch.
        checks.expect (! expected.empty() && difference.identical(),
                       "render against " + options.expected.getFileName() + ": " + difference.describe());
    }
}

// Opens the editor in its own desktop window, as a host would. It checks that the window has a
// size and is on the desktop, optionally saves an image of it, and then closes it.
void checkEditor (const Options& options, SmokeChecks& checks)
{
    auto instance = load (options, checks);
    if (instance == nullptr)
        return;

    // An instance without an editor is reported as skipped, and the failure count is not touched.
    if (! instance->hasEditor())
    {
        std::printf ("skipped: the module offers no editor, so none was opened\n");
        return;
    }

    auto* editor = instance->createEditorIfNeeded();
    if (! checks.expect (editor != nullptr, "the editor opens"))
        return;

    editor->setVisible (true);
    // Adding the editor to the desktop gives it a native window with a title bar. The 500 ms pump
    // lets the window system show and lay it out before its size is read.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    pumpMessages (500);
    checks.expect (editor->getWidth() > 0 && editor->getHeight() > 0 && editor->isOnDesktop(),
                   "the editor is on screen at " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));

    if (options.snapshot != juce::File())
    {
        // Any earlier snapshot is deleted first, because FileOutputStream appends to an existing
        // file.
        options.snapshot.deleteFile();
        juce::FileOutputStream out (options.snapshot);
        auto image = kestrin::smoke::captureScreenArea (editor->getScreenBounds());
        // Where screen capture returns an invalid image, the component's own snapshot is written
        // instead, so a PNG is still produced.
        if (! image.isValid())
            image = editor->createComponentSnapshot (editor->getLocalBounds());
        juce::PNGImageFormat png;
        checks.expect (out.openedOk() && png.writeImageToStream (image, out),
                       "editor snapshot written to " + options.snapshot.getFullPathName());
    }
    // The editor is deleted explicitly, and messages are pumped so its window teardown finishes
    // before the instance is destroyed on return.
    delete editor;
    pumpMessages (100);
}

// Accepts the known options plus exactly one positional bundle path, each resolved against the
// working directory. Absolute paths are kept as they are. Any unknown option or second positional
// argument fails, and so does a missing bundle.
bool parse (int argc, char** argv, Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // The text after the first '=', which is empty for "--editor". "--editor=x" therefore
        // matches no branch and fails.
        const auto value = arg.fromFirstOccurrenceOf ("=", false, false);
        if (arg.startsWith ("--render="))
            options.renderTo = cwd.getChildFile (value);
        else if (arg.startsWith ("--expect="))
            options.expected = cwd.getChildFile (value);
        else if (arg.startsWith ("--snapshot="))
            options.snapshot = cwd.getChildFile (value);
        else if (arg == "--editor")
            options.openEditor = true;
        else if (! arg.startsWith ("--") && options.bundle == juce::File())
            options.bundle = cwd.getChildFile (arg);
        else
            return false;
    }
    return options.bundle != juce::File();
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: %s <Kestrin.vst3> [--render=<file>] [--expect=<file>] [--editor [--snapshot=<file.png>]]\n",
                      argv[0]);
        // Exit code 2 marks a usage error, distinct from 1 for failed checks.
        return 2;
    }

    // The GUI initialiser sets up the message manager that the hosted instances, pumpMessages and
    // the editor rely on. Parsing runs before it, so a usage error needs no framework.
    juce::ScopedJuceInitialiser_GUI juce;
    SmokeChecks checks;
    // Every check runs even after earlier failures, and each loads its own instance. Only the
    // total count of failures decides the exit code.
    kestrin::smoke::checkModuleFactory (options.bundle, checks);
    kestrin::smoke::checkImageCodecs (checks);
    checkWhatTheHostSees (options, checks);
    checkStateRoundTrip (options, checks);
    checkRender (options, checks);
    if (options.openEditor)
        checkEditor (options, checks);

    std::printf ("%s: %d failed check(s)\n", checks.failures() == 0 ? "PASSED" : "FAILED", checks.failures());
    return checks.failures() == 0 ? 0 : 1;
}
