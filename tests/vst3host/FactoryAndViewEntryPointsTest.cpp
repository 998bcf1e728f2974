// The module's factory and its editor view, handed what a hostile host may hand over:
// class indices it never announced, null pointers, unknown class and interface ids,
// platform types, sizes and scale factors no window has. Each such call is refused and
// the child survives it, under ASan and UBSan too. The view's calls need no window:
// the view is made and asked, never attached to one.
#include "ChildProcess.h"
#include "EntryPoints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace Steinberg;
using rawhost::as;
using rawhost::Beyond;
using rawhost::Plugin;
using rawhost::refused;

namespace
{
// One factory query that takes a class index, with the name it shows under in test output. The
// call builds its own info struct, so only the result code is compared.
struct IndexedEntry
{
    const char* name;
    tresult (*call) (IPluginFactory&, int32);
};

// gtest finds this overload when it prints a parameter, so a failing case shows the entry's name
// rather than its raw bytes.
void PrintTo (const IndexedEntry& e, std::ostream* os) { *os << e.name; }

// The same three class-info queries, one per factory interface. The second and third reach
// IPluginFactory2 and IPluginFactory3 through as<>.
const IndexedEntry classIndexEntries[] = {
    { "GetClassInfo", [] (IPluginFactory& f, int32 i) { PClassInfo info {}; return f.getClassInfo (i, &info); } },
    { "GetClassInfo2", [] (IPluginFactory& f, int32 i) { PClassInfo2 info {}; return as<IPluginFactory2> (f).getClassInfo2 (i, &info); } },
    { "GetClassInfoUnicode", [] (IPluginFactory& f, int32 i) { PClassInfoW info {}; return as<IPluginFactory3> (f).getClassInfoUnicode (i, &info); } },
};

// Combine pairs each query with each Beyond value, so every query is tried at every kind of index
// past the count.
class FactoryClassIndices : public ::testing::TestWithParam<std::tuple<IndexedEntry, Beyond>> {};

TEST_P (FactoryClassIndices, BeyondTheClassCountAreRefused)
{
    // Named copies: a lambda may not capture structured bindings before C++20.
    const auto entry = std::get<0> (GetParam());
    // indexBeyond turns this value into a concrete index from the class count the factory reports.
    const auto where = std::get<1> (GetParam());
    // After the refusal, the last announced index must still answer kResultOk, so a query that
    // refuses everything fails here. With no classes, count - 1 is -1 and this check fails as
    // well.
    RAWHOST_IN_CHILD ({
        auto plugin = Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        auto& factory = plugin->factory();
        const auto count = factory.countClasses();
        const auto index = rawhost::indexBeyond (where, count);
        EXPECT_TRUE (refused (entry.call (factory, index))) << "index " << index << " of " << count;
        EXPECT_EQ (entry.call (factory, count - 1), kResultOk) << "the last class the module announced";
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, FactoryClassIndices,
                          ::testing::Combine (::testing::ValuesIn (classIndexEntries), ::testing::ValuesIn (rawhost::everyBeyond)),
                          [] (const auto& testCase) {
                              // The test name joins the entry's name and the Beyond's name with
                              // "_", giving one named case per pair.
                              return std::string (std::get<0> (testCase.param).name) + "_" + rawhost::nameOf (std::get<1> (testCase.param));
                          });

//==============================================================================
template <typename Check>
void withFactory (Check&& check)
{
    // Loads the module in the child and hands its factory to the check. A failed ASSERT inside the
    // check only ends the check.
    RAWHOST_IN_CHILD ({
        auto plugin = Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        check (plugin->factory());
    });
}

// Copies the id of class 0 into cid. It throws instead of asserting because an ASSERT here would
// only leave this helper, and the caller would go on with an unset cid.
void firstClass (IPluginFactory& factory, TUID cid)
{
    PClassInfo info {};
    if (factory.getClassInfo (0, &info) != kResultOk)
        throw std::runtime_error ("the factory announces no class");
    // TUID is a 16-byte array, so this copies the whole id.
    std::memcpy (cid, info.cid, sizeof (TUID));
}

TEST (FactoryCalls, WithNullPointersAreRefused)
{
    withFactory ([] (IPluginFactory& factory) {
        EXPECT_TRUE (refused (factory.getFactoryInfo (nullptr)));
        EXPECT_TRUE (refused (factory.getClassInfo (0, nullptr)));
        EXPECT_TRUE (refused (as<IPluginFactory2> (factory).getClassInfo2 (0, nullptr)));
        EXPECT_TRUE (refused (as<IPluginFactory3> (factory).getClassInfoUnicode (0, nullptr)));

        TUID cid;
        firstClass (factory, cid);
        // object is primed with a non-null pointer, so the following EXPECT_EQ shows that the
        // refusal cleared the out pointer rather than leaving it untouched.
        void* object = &factory;
        EXPECT_TRUE (refused (factory.createInstance (nullptr, Vst::IComponent::iid, &object)));
        EXPECT_EQ (object, nullptr);
        object = &factory;
        EXPECT_TRUE (refused (factory.createInstance (cid, nullptr, &object)));
        EXPECT_EQ (object, nullptr);
        // With a null out pointer there is nothing to clear; only the refusal is checked.
        EXPECT_TRUE (refused (factory.createInstance (cid, Vst::IComponent::iid, nullptr)));
        EXPECT_TRUE (refused (as<IPluginFactory3> (factory).setHostContext (nullptr)));
    });
}

TEST (FactoryCalls, WithUnknownClassesAndInterfacesAreRefused)
{
    withFactory ([] (IPluginFactory& factory) {
        TUID cid;
        firstClass (factory, cid);
        TUID unknownClass;
        std::memcpy (unknownClass, cid, sizeof (TUID));
        // XOR with a nonzero byte changes only the last byte, so this id differs from the
        // announced one in exactly that byte.
        unknownClass[15] = static_cast<char> (unknownClass[15] ^ 0x5a);
        const TUID zeros {};
        TUID unknownInterface;
        std::memcpy (unknownInterface, Vst::IComponent::iid, sizeof (TUID));
        // The same one-byte change, applied to IComponent's interface id.
        unknownInterface[0] = static_cast<char> (unknownInterface[0] ^ 0x5a);

        // Four labelled pairs, each with one part wrong. The label goes into every failure
        // message.
        for (const auto& [what, classId, interfaceId] : { std::tuple { "unknown class", (const char*) unknownClass, (const char*) Vst::IComponent::iid },
                                                          std::tuple { "zero class", (const char*) zeros, (const char*) Vst::IComponent::iid },
                                                          std::tuple { "unknown interface", (const char*) cid, (const char*) unknownInterface },
                                                          std::tuple { "zero interface", (const char*) cid, (const char*) zeros } })
        {
            // Primed non-null again, so each refusal must also clear it.
            void* object = &factory;
            EXPECT_TRUE (refused (factory.createInstance (classId, interfaceId, &object))) << what;
            EXPECT_EQ (object, nullptr) << what;
        }

        void* factoryObject = &factory;
        // The factory itself must refuse an interface it does not have and null the pointer it was
        // handed.
        EXPECT_TRUE (refused (factory.queryInterface (unknownInterface, &factoryObject)));
        EXPECT_EQ (factoryObject, nullptr);

        void* object = nullptr;
        // This checks that the refusals above came from the bad ids and not from a factory that
        // makes nothing. The instance is released at once.
        ASSERT_EQ (factory.createInstance (cid, Vst::IComponent::iid, &object), kResultOk) << "the class it announced";
        static_cast<FUnknown*> (object)->release();
    });
}

//==============================================================================
/** The editor view of a fresh instance, and its scale interface. */
struct View
{
    // Asks the controller for its editor view. It throws on null, so the destructor never releases
    // a null view.
    explicit View (Plugin& plugin) : view (plugin.controller().createView (Vst::ViewType::kEditor))
    {
        if (view == nullptr)
            throw std::runtime_error ("the module made no editor view");
    }
    // Gives back the one reference createView handed to the caller.
    ~View() { view->release(); }
    // Copying is deleted so that this single reference is released exactly once.
    View (const View&) = delete;
    View& operator= (const View&) = delete;

    IPlugView* operator->() const { return view; }
    IPlugViewContentScaleSupport& scale() { return as<IPlugViewContentScaleSupport> (*view); }
    // The result of getSize is ignored, so a failed call yields the zeroed rect, 0 by 0.
    ViewRect size() const { ViewRect r {}; view->getSize (&r); return r; }

    IPlugView* view;
};

struct ViewCase
{
    const char* name;
    void (*check) (View&);
};

void PrintTo (const ViewCase& c, std::ostream* os) { *os << c.name; }

constexpr auto intMin = std::numeric_limits<int32>::min();
constexpr auto intMax = std::numeric_limits<int32>::max();

const ViewCase viewCases[] = {
    { "NullPointers", [] (View& v) {
        EXPECT_TRUE (refused (v->isPlatformTypeSupported (nullptr)));
        // The platform type is a supported one, so the refusal can only come from the null parent.
        EXPECT_TRUE (refused (v->attached (nullptr, kPlatformTypeX11EmbedWindowID)));
        EXPECT_TRUE (refused (v->onSize (nullptr)));
        EXPECT_TRUE (refused (v->getSize (nullptr)));
        EXPECT_TRUE (refused (v->checkSizeConstraint (nullptr)));
        // A null frame is accepted, unlike the other nulls, since a host may take its frame away.
        EXPECT_EQ (v->setFrame (nullptr), kResultOk) << "a host may take its frame away";
    } },
    { "UnknownPlatformTypes", [] (View& v) {
        int window = 0;
        // The list holds the empty type, three other platforms' types, and the X11 type with one
        // extra character. Only the exact X11 type is accepted, as the check after the loop shows.
        for (const char* type : { "", kPlatformTypeHWND, kPlatformTypeNSView, kPlatformTypeHIView, "X11EmbedWindowIDx" })
        {
            EXPECT_TRUE (refused (v->isPlatformTypeSupported (type))) << type;
            // The parent is a real, non-null pointer to a local, so only the type can cause the
            // refusal.
            EXPECT_TRUE (refused (v->attached (&window, type))) << type;
        }
        EXPECT_EQ (v->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultOk);
    } },
    { "RemovedWithoutAttached", [] (View& v) {
        const auto before = v.size();
        EXPECT_TRUE (refused (v->removed()));
        const auto after = v.size();
        // An unchanged width shows that the stray removed() did not tear down the editor.
        EXPECT_EQ (after.getWidth(), before.getWidth()) << "the view keeps its editor";
    } },
    { "InputWithoutAWindow", [] (View& v) {
        // The list spans zero, ordinary, NaN, infinite and hugely negative distances. With no
        // window, each must be refused.
        for (float distance : { 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f })
            EXPECT_TRUE (refused (v->onWheel (distance)));
        EXPECT_TRUE (refused (v->onKeyDown (0, -1, -1)));
        EXPECT_TRUE (refused (v->onKeyUp (0xffff, std::numeric_limits<int16>::max(), std::numeric_limits<int16>::min())));
        // The results of onFocus and canResize are not checked; the child only has to survive
        // these calls.
        v->onFocus (true);
        v->canResize();
    } },
    { "RectsNoWindowHas", [] (View& v) {
        // Negative extents, and coordinates far beyond any screen, where the extent or the
        // constrained corner overflows an int.
        const ViewRect rects[] = {
            { 0, 0, -100, -100 },
            { 100, 100, 0, 0 },
            { intMin, intMin, intMax, intMax },
            { intMax, intMax, intMin, intMin },
            { 0, 0, intMax, intMax },
            { intMin, intMin, 0, 0 },
            { intMax - 10, intMax - 10, intMax, intMax },
        };
        const auto size = v.size();
        // A positive size is required so that the unchanged-size checks in the loop compare
        // against a real editor.
        ASSERT_GT (size.getWidth(), 0);
        ASSERT_GT (size.getHeight(), 0);
        for (const auto& rect : rects)
        {
            // Every expectation in this pass is labelled with the rect's four coordinates.
            SCOPED_TRACE (std::to_string (rect.left) + " " + std::to_string (rect.top) + " " + std::to_string (rect.right) + " " + std::to_string (rect.bottom));
            // Each call gets its own copy, because checkSizeConstraint may rewrite the rect in
            // place.
            auto checked = rect;
            EXPECT_TRUE (refused (v->checkSizeConstraint (&checked)));
            auto given = rect;
            EXPECT_TRUE (refused (v->onSize (&given)));
            EXPECT_EQ (v.size().getWidth(), size.getWidth()) << "the editor keeps its size";
            EXPECT_EQ (v.size().getHeight(), size.getHeight());
        }

        // A rect a window may have is constrained to the editor's limits.
        ViewRect huge { 10, 10, 10 + (1 << 24) - 20, 10 + (1 << 24) - 20 };
        // Here the width is 16777196 and the right edge is 16777206, well inside int32. The rect
        // must be accepted and clamped: left stays 10, and the width ends up between 0 and 65536.
        ASSERT_EQ (v->checkSizeConstraint (&huge), kResultOk);
        EXPECT_EQ (huge.left, 10);
        EXPECT_GT (huge.getWidth(), 0);
        EXPECT_LT (huge.getWidth(), 1 << 16);
        auto same = size;
        // The view's current size must still be accepted after all the refusals.
        EXPECT_EQ (v->onSize (&same), kResultOk) << "the view's own size";
    } },
    { "ScaleFactorsNoScreenHas", [] (View& v) {
        // The list holds NaN, zero, negative, both infinities, an enormous factor and the smallest
        // denormal. Each is refused, and afterwards the width and height must be as before.
        const auto before = v.size();
        for (float factor : { std::numeric_limits<float>::quiet_NaN(), 0.0f, -1.0f, -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::infinity(), 1e30f, std::numeric_limits<float>::denorm_min() })
            EXPECT_TRUE (refused (v.scale().setContentScaleFactor (factor))) << factor;
        const auto after = v.size();
        EXPECT_EQ (after.getWidth(), before.getWidth());
        EXPECT_EQ (after.getHeight(), before.getHeight());
        // Then 2.0 is accepted and the width roughly doubles: a 300-wide view must end up between
        // 599 and 601 wide.
        EXPECT_EQ (v.scale().setContentScaleFactor (2.0f), kResultOk);
        EXPECT_NEAR (v.size().getWidth(), 2 * before.getWidth(), 1);
    } },
};

class ViewCalls : public ::testing::TestWithParam<ViewCase> {};

// Each ViewCase runs in its own child process on a fresh instance with a fresh view.
TEST_P (ViewCalls, WithWhatNoWindowHasAreRefused)
{
    const auto& c = GetParam();
    RAWHOST_IN_CHILD ({
        auto plugin = Plugin::loadOrFail();
        ASSERT_NE (plugin, nullptr);
        View view (*plugin);
        c.check (view);
    });
}

INSTANTIATE_TEST_SUITE_P (Cases, ViewCalls, ::testing::ValuesIn (viewCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
