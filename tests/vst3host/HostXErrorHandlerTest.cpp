// X errors and the host's error handler. Xlib calls one handler per process for every
// X error; a host installs its own (GTK's ends the process). The plug-in's editor has
// its own X connection, whose requests name windows the host and its window manager
// destroy whenever they like: the editor's window inside the host's, inside the window
// manager's frame. None of those errors may reach the host's handler, and the host's
// own errors must reach it as before, while editors are open and after they are gone.
#include "ChildProcess.h"
#include "DisplayRequired.h"
#include "HostWindow.h"
#include "RawHost.h"
#include "WindowManager.h"
#include "XErrorLog.h"
#include "XUser.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
// XEmbed messages an embedding widget sends when its window gains or loses the focus.
constexpr long xembedWindowDeactivate = 2, xembedFocusIn = 4, xembedFocusOut = 5;

// The editor opens at 1280 x 820; a frame adds a title bar above it.
constexpr int editorWidth = 1280, editorHeight = 820, titleHeight = 24;
// An edit field of the editor's (it takes the keyboard focus), and a plain spot of its
// background, relative to the editor's top left.
constexpr int fieldX = 271, fieldY = 594, backgroundX = 20, backgroundY = 20;

/** An editor in the host's window, and where on the screen its top left is. */
struct Placed
{
    std::unique_ptr<rawhost::HostWindow> window;
    int x = 0, y = 0;
};

bool drawn (const kestrin::testing::XUser& user, const Placed& p)
{
    return p.window->pluginWindowShown() && user.pixel (p.x + backgroundX, p.y + backgroundY) != 0;
}

struct ClosingCase
{
    const char* name;
    bool focusInEditor;  // a click into an editor first, or the focus in a host window
    bool frameGoneFirst; // the frame destroyed before the focus message, or after it
    int instances;       // with two, the click goes into the editor that stays open
};

TEST (AnEditorWhoseWindowsTheHostDestroys, NeverCallsTheHostsErrorHandlerAndWorksWhenEmbeddedAnew)
{
    KESTRIN_SKIP_WITHOUT_DISPLAY();

    const ClosingCase cases[] = {
        { "click in the editor, frame gone before the focus message", true, true, 1 },
        { "click in the editor, frame gone after the focus message", true, false, 1 },
        { "focus in a host window, frame gone before the focus message", false, true, 1 },
        { "focus in a host window, frame gone after the focus message", false, false, 1 },
        { "two, click in the other editor, frame gone before the focus message", true, true, 2 },
        { "two, click in the other editor, frame gone after the focus message", true, false, 2 },
        { "two, focus in a host window, frame gone before the focus message", false, true, 2 },
        { "two, focus in a host window, frame gone after the focus message", false, false, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RAWHOST_IN_CHILD ({
            kestrin::testing::XUser user;
            ASSERT_TRUE (user.isReady()) << "the X server offers no XTest extension";
            rawhost::XErrorLog log;
            rawhost::WindowManager wm;
            ASSERT_TRUE (wm.isReady());
            log.hostConnection (wm.nativeDisplay());
            // A window of the host's that can hold the focus, off the editors.
            const auto hostWindow = wm.topLevel (1800, 60, 60, 60);

            std::vector<std::unique_ptr<rawhost::Plugin>> plugins;
            for (int i = 0; i < c.instances; ++i)
            {
                plugins.push_back (rawhost::Plugin::loadOrFail());
                ASSERT_NE (plugins.back(), nullptr);
            }

            // Each editor in the host's window, in a frame; the second overlaps the first.
            rawhost::RunLoop loop;
            std::vector<Placed> editors;
            std::vector<unsigned long> frames;
            for (int i = 0; i < c.instances; ++i)
            {
                const int frameX = i * 600, frameY = i * 340;
                frames.push_back (wm.topLevel (frameX, frameY, editorWidth, editorHeight + titleHeight));
                editors.push_back ({ std::make_unique<rawhost::HostWindow> (plugins[(size_t) i]->controller(), loop, frames.back(), 0, titleHeight),
                                     frameX, frameY + titleHeight });
                ASSERT_TRUE (editors.back().window->isOpen()) << editors.back().window->error();
                log.hostConnection (editors.back().window->nativeDisplay());
            }
            for (const auto& e : editors)
                ASSERT_TRUE (loop.serveUntil ([&] { return drawn (user, e); })) << "an editor was never drawn";

            auto& closing = editors.front();
            auto& clicked = editors.back();
            ASSERT_NE (closing.window->pluginWindow(), 0u);
            if (c.focusInEditor)
            {
                user.click (clicked.x + fieldX, clicked.y + fieldY);
                ASSERT_TRUE (loop.serveUntil ([&] { return clicked.window->holdsInputFocus(); }))
                    << "the click gave the editor no focus";
            }
            else
            {
                ASSERT_TRUE (wm.focus (hostWindow));
            }

            // The host closes the first editor's window: the window manager destroys its
            // frame (the host's window and the editor's go with it), and the embedding
            // widget tells the editor it lost the focus; then the window manager restacks
            // what is left.
            const auto tellFocusLost = [&]
            {
                closing.window->sendXEmbed (xembedFocusOut);
                closing.window->sendXEmbed (xembedWindowDeactivate);
            };
            if (c.frameGoneFirst)
            {
                wm.destroy (frames.front());
                tellFocusLost();
            }
            else
            {
                tellFocusLost();
                wm.destroy (frames.front());
            }
            wm.moveAndRaise (hostWindow, 1800, 120);
            loop.serveFor (std::chrono::milliseconds (1000));

            // The host lets the view go and opens the editor again, in a plain window.
            closing.window.reset();
            closing.window = std::make_unique<rawhost::HostWindow> (plugins.front()->controller(), loop);
            closing.x = closing.y = 0;
            ASSERT_TRUE (closing.window->isOpen()) << closing.window->error();
            log.hostConnection (closing.window->nativeDisplay());
            ASSERT_TRUE (loop.serveUntil ([&] { return drawn (user, closing); })) << "the editor opened anew was never drawn";

            // Every editor takes a click: the new one, and the one that stayed open.
            for (auto* e : { &closing, &clicked })
            {
                ASSERT_TRUE (wm.focus (hostWindow));
                user.click (e->x + fieldX, e->y + fieldY);
                EXPECT_TRUE (loop.serveUntil ([&] { return e->window->holdsInputFocus(); }))
                    << "an editor took no click";
            }

            editors.clear();
            loop.serveFor (std::chrono::milliseconds (1000));
            plugins.clear();
            const auto others = log.callsFromOtherConnections();
            EXPECT_TRUE (others.empty()) << others.size() << " errors of the plug-in's connection reached the host's handler: "
                                         << rawhost::XErrorLog::describe (others);
        });
    }
}

// The window manager destroys a window the focus is in while the editor walks up the
// tree from that window to decide whether it holds the focus (as it does for every
// focus message the embedding widget sends). When the two meet is up to the server's
// timing, so the case makes many such meetings likely; none may reach the host.
TEST (AnEditorToldOfFocusChanges, NeverCallsTheHostsErrorHandlerWhileTheWindowManagerDestroysFocusedFrames)
{
    KESTRIN_SKIP_WITHOUT_DISPLAY();

    RAWHOST_IN_CHILD ({
        kestrin::testing::XUser user;
        rawhost::XErrorLog log;
        auto plugin = rawhost::Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        rawhost::RunLoop loop;
        rawhost::HostWindow editor (plugin->controller(), loop);
        ASSERT_TRUE (editor.isOpen()) << editor.error();
        log.hostConnection (editor.nativeDisplay());
        ASSERT_TRUE (loop.serveUntil ([&] { return editor.pluginWindowShown() && user.pixel (backgroundX, backgroundY) != 0; }))
            << "the editor was never drawn";

        // The pointer over the editor: each time the focus reverts to the pointer root the
        // editor is told as well, so it walks up the tree far more often; and the case no
        // longer depends on where an earlier test on the same display left the pointer.
        user.moveTo (fieldX, fieldY);

        // The window manager on a thread of its own, as it is a process of its own. It
        // makes a fixed number of turns rather than run until this thread says stop: the
        // editor reads and handles its events until none are left before it returns to
        // the host's loop, and with a turn per round trip of its own the window manager
        // makes focus events faster than the editor handles them, so this thread would
        // never get to say it.
        rawhost::WindowManager wm;
        ASSERT_TRUE (wm.isReady());
        log.hostConnection (wm.nativeDisplay());
        constexpr int managerTurns = 2000;
        std::atomic<bool> stop { false };
        std::thread manager ([&] {
            for (int turn = 0; turn < managerTurns && ! stop; ++turn)
                wm.focusFrameAndDestroyIt();
        });

        for (int i = 0; i < 2000; ++i)
        {
            editor.sendXEmbed (i % 2 == 0 ? xembedFocusIn : xembedFocusOut);
            loop.serveFor (std::chrono::milliseconds (1));
        }
        stop = true;
        manager.join();
        loop.serveFor (std::chrono::milliseconds (500));

        const auto others = log.callsFromOtherConnections();
        EXPECT_TRUE (others.empty()) << others.size() << " errors of the plug-in's connection reached the host's handler: "
                                     << rawhost::XErrorLog::describe (others);
    });
}

TEST (TheHostsErrorHandler, StaysInstalledAndGetsTheHostsOwnErrorsWhileAndAfterEditorsAreOpen)
{
    KESTRIN_SKIP_WITHOUT_DISPLAY();

    RAWHOST_IN_CHILD ({
        kestrin::testing::XUser user;
        rawhost::XErrorLog log;
        rawhost::WindowManager host;
        ASSERT_TRUE (host.isReady());
        log.hostConnection (host.nativeDisplay());

        // A request of the host's own that fails: a window it has just destroyed.
        const auto gone = host.topLevel (1800, 60, 10, 10);
        host.destroy (gone);
        const auto hostErrorReachesHandler = [&]
        {
            const auto before = log.calls().size();
            XWindowAttributes attributes {};
            XGetWindowAttributes (host.nativeDisplay(), gone, &attributes);
            XSync (host.nativeDisplay(), False);
            const auto after = log.calls();
            return after.size() == before + 1 && after.back().display == host.nativeDisplay()
                   && after.back().errorCode == BadWindow && after.back().requestCode == X_GetWindowAttributes;
        };
        ASSERT_TRUE (hostErrorReachesHandler());

        std::vector<std::unique_ptr<rawhost::Plugin>> plugins;
        for (int i = 0; i < 2; ++i)
        {
            plugins.push_back (rawhost::Plugin::loadOrFail());
            ASSERT_NE (plugins.back(), nullptr);
        }
        EXPECT_TRUE (log.stillInstalled()) << "loading the plug-in replaced the host's handler";
        EXPECT_TRUE (hostErrorReachesHandler());

        {
            rawhost::RunLoop loop;
            std::vector<std::unique_ptr<rawhost::HostWindow>> windows;
            for (auto& plugin : plugins)
            {
                windows.push_back (std::make_unique<rawhost::HostWindow> (plugin->controller(), loop));
                ASSERT_TRUE (windows.back()->isOpen()) << windows.back()->error();
                log.hostConnection (windows.back()->nativeDisplay());
            }
            ASSERT_TRUE (loop.serveUntil ([&] { return windows.front()->pluginWindowShown() && user.pixel (backgroundX, backgroundY) != 0; }))
                << "the editor was never drawn";
            EXPECT_TRUE (log.stillInstalled()) << "an open editor replaced the host's handler";
            EXPECT_TRUE (hostErrorReachesHandler()) << "the host's own error did not reach its handler with editors open";

            windows.pop_back();
            loop.serveFor (std::chrono::milliseconds (1000));
            EXPECT_TRUE (log.stillInstalled());
            EXPECT_TRUE (hostErrorReachesHandler()) << "the host's own error did not reach its handler after one editor closed";
            windows.clear();
            loop.serveFor (std::chrono::milliseconds (1000));
        }
        EXPECT_TRUE (log.stillInstalled()) << "closing the editors replaced the host's handler";
        EXPECT_TRUE (hostErrorReachesHandler()) << "the host's own error did not reach its handler after the editors closed";

        plugins.clear();
        EXPECT_TRUE (log.stillInstalled()) << "releasing the instances replaced the host's handler";
        EXPECT_TRUE (hostErrorReachesHandler()) << "the host's own error did not reach its handler after the instances went";
        const auto others = log.callsFromOtherConnections();
        EXPECT_TRUE (others.empty()) << rawhost::XErrorLog::describe (others);
    });
}
} // namespace
