// A program changed inside the plug-in, as a user does it in the plug-in's own editor:
// the editor embedded in a host's X window, the plug-in's message thread running on the
// host's run loop, real X input through XTest. Hosts that keep the Program parameter out
// of their own list learn of such a change only through the program list, so the host
// must be told there which program is now current, for a pick in the preset box and for
// an undo of it, and its Program value must say the same.
#include "ChildProcess.h"
#include "DisplayRequired.h"
#include "HostEdits.h"
#include "HostWindow.h"
#include "XUser.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>

using namespace Steinberg;

namespace
{
// Places in the editor at its default size of 1280 x 820, shown at the screen's top left.
constexpr int presetBoxX = 1280 - 310 + 145, presetBoxY = 52;
constexpr int undoButtonX = 1280 - 454 + 32, undoButtonY = 52;
// The undo button's left edge is plain face: its look there says whether it is enabled.
constexpr int undoFaceX = undoButtonX - 28, undoFaceY = undoButtonY - 8;

TEST (AProgramChangedInsideThePlugIn, IsAnnouncedThroughTheHostsProgramList)
{
    KESTRIN_SKIP_WITHOUT_DISPLAY();

    RAWHOST_IN_CHILD ({
        kestrin::testing::XUser user;
        ASSERT_TRUE (user.isReady()) << "the X server offers no XTest extension";
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        const auto programId = plugin->parameterId ("Program");

        // The list a host shows the programs from.
        FUnknownPtr<Vst::IUnitInfo> units (&plugin->controller());
        ASSERT_TRUE (units);
        ASSERT_EQ (units->getProgramListCount(), 1);
        Vst::ProgramListInfo list {};
        ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
        ASSERT_EQ (list.programCount, rawhost::numPrograms);

        rawhost::RunLoop loop;
        rawhost::HostWindow window (plugin->controller(), loop);
        ASSERT_TRUE (window.isOpen()) << window.error();
        ASSERT_TRUE (loop.hasHandlers()) << "the plug-in serves nothing through the host's run loop";
        ASSERT_TRUE (loop.serveUntil ([&] { return window.pluginWindowShown() && user.pixel (undoFaceX, undoFaceY) != 0; }))
            << "the editor was never drawn";
        const auto undoDisabled = user.pixel (undoFaceX, undoFaceY);
        auto& told = plugin->handler.programListChanges;
        ASSERT_TRUE (told.empty());
        auto& edits = plugin->handler.edits;
        edits.clear();
        const auto programEdited = [&] (double value)
        {
            return std::any_of (edits.begin(), edits.end(), [&] (const auto& e) { return e.id == programId && e.value == value; });
        };

        // A pick through the box's popup menu: open it, move its highlight from program 0
        // to program 1 and choose that. The pointer rests off the popup, where it
        // highlights nothing.
        const int windows = user.viewableTopLevelWindows();
        user.click (presetBoxX, presetBoxY);
        user.moveTo (100, 300);
        ASSERT_TRUE (loop.serveUntil ([&] { return user.viewableTopLevelWindows() > windows; })) << "the popup never opened";
        user.key (XK_Down);
        user.key (XK_Return);
        ASSERT_TRUE (loop.serveUntil ([&] { return user.viewableTopLevelWindows() == windows; })) << "the popup never closed";

        // The client edits its Program parameter for the change and announces it in the
        // same call, so once the edit is in, so must the announcement be.
        ASSERT_TRUE (loop.serveUntil ([&] { return programEdited (1.0 / (rawhost::numPrograms - 1)); }))
            << "the pick never reached the host";
        ASSERT_EQ (told.size(), 1u) << "the host was not told through its program list";
        EXPECT_EQ (told[0].listId, list.id);
        EXPECT_EQ (told[0].program, 1);
        EXPECT_DOUBLE_EQ (plugin->controller().getParamNormalized (programId), 1.0 / (rawhost::numPrograms - 1));

        // Undo puts program 0 back, inside the plug-in again.
        ASSERT_TRUE (loop.serveUntil ([&] { return user.pixel (undoFaceX, undoFaceY) != undoDisabled; }))
            << "undo never became possible";
        user.click (undoButtonX, undoButtonY);
        ASSERT_TRUE (loop.serveUntil ([&] { return programEdited (0.0); })) << "the undo never reached the host";
        ASSERT_EQ (told.size(), 2u) << "the host was not told of the undo through its program list";
        EXPECT_EQ (told[1].listId, list.id);
        EXPECT_EQ (told[1].program, 0);
        EXPECT_EQ (plugin->controller().getParamNormalized (programId), 0.0);

        // Nothing more follows; the editor's pending callbacks run while it still exists.
        loop.serveFor (std::chrono::milliseconds (1000));
        EXPECT_EQ (told.size(), 2u);
    });
}
} // namespace
