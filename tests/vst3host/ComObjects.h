#pragma once

// The small host-side objects a plug-in receives through the interfaces: each one
// is owned by the test as a plain C++ object; the reference count only counts.
#include "SdkHeaders.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace rawhost
{
/** FUnknown for one interface on an object whose lifetime the host owns. */
template <typename Interface>
class HostObject : public Interface
{
public:
    virtual ~HostObject() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (wanted, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual (wanted, Interface::iid))
        {
            addRef();
            *obj = static_cast<Interface*> (this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

private:
    std::atomic<Steinberg::uint32> references { 1 };
};

/** The host's identity; creates no objects for the plug-in. */
class HostApplication final : public HostObject<Steinberg::Vst::IHostApplication>
{
public:
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override;
};

/** Records what the controller reports to the host, program list changes included. */
class ComponentHandler final : public HostObject<Steinberg::Vst::IComponentHandler>,
                               public Steinberg::Vst::IUnitHandler
{
public:
    struct Edit
    {
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    struct ProgramListChange
    {
        Steinberg::Vst::ProgramListID listId;
        Steinberg::int32 program;
    };

    std::vector<Edit> edits;
    std::vector<Steinberg::int32> restarts;
    std::vector<ProgramListChange> programListChanges;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return HostObject::addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return HostObject::release(); }

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API notifyUnitSelection (Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API notifyProgramListChange (Steinberg::Vst::ProgramListID listId, Steinberg::int32 program) override;
};

/** A byte stream over memory. Reads hand out at most maxReadChunk bytes a call
    (0: no limit), as some hosts' streams do. */
class MemoryStream final : public HostObject<Steinberg::IBStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<std::uint8_t> initial, Steinberg::int32 readChunk = 0)
        : bytes (std::move (initial)), maxReadChunk (readChunk) {}

    std::vector<std::uint8_t> bytes;
    Steinberg::int32 maxReadChunk = 0;
    Steinberg::int64 position = 0;

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;
};

/** One parameter's points in a block. */
class ParameterQueue final : public HostObject<Steinberg::Vst::IParamValueQueue>
{
public:
    struct Point
    {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };

    explicit ParameterQueue (Steinberg::Vst::ParamID paramId) : id (paramId) {}

    Steinberg::Vst::ParamID id;
    std::vector<Point> points;

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32> (points.size()); }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 offset, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override;
};

/** The parameter changes of a block, for either direction. */
class ParameterChanges final : public HostObject<Steinberg::Vst::IParameterChanges>
{
public:
    /** Adds a point, making the parameter's queue when it has none yet. */
    void add (Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value);
    /** The last point reported for a parameter, if any. */
    const ParameterQueue::Point* last (Steinberg::Vst::ParamID id) const;
    void clear() { queues.clear(); }

    std::deque<ParameterQueue> queues; // stable addresses: the plug-in keeps the pointers it got

    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32> (queues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override;
};

/** UTF-16 text of the SDK's strings as UTF-8 (ASCII is all a test compares). */
std::string toAscii (const Steinberg::Vst::TChar* text);
} // namespace rawhost
