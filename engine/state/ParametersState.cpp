// The saved-state writer and the strict, all-or-nothing reader of Parameters.
#include "params/FactoryPrograms.h"
#include "params/Parameters.h"
#include "state/StateFormat.h"
#include "state/StateText.h"

namespace selvarin
{

namespace
{
    constexpr std::uint32_t blockMagic = 0x21324356; // "VC2!"

    /** The value a missing parameter takes in a state of the given version, or false when it must be present. */
    bool defaultForMissing (std::size_t index, std::int32_t version, float& value) noexcept
    {
        if (index == paramIndex::mix && version < 3)
        {
            value = 1.0f; // written before the mix existed
            return true;
        }
        if (index >= paramIndex::bypass (0) && version < 4)
        {
            value = 0.0f; // written before the band bypasses existed
            return true;
        }
        return false;
    }

    /** Value trees cannot hold text content; the framework drops it with an assertion, this drops it quietly. */
    void dropTextElements (juce::XmlElement& element)
    {
        element.deleteAllTextElements();
        for (auto* child : element.getChildIterator())
            dropTextElements (*child);
    }
} // namespace

bool parseStrictInt (const juce::var& value, std::int32_t& out)
{
    const auto text = value.toString().toStdString();
    return parseStrictIntText (text, out);
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    // The framework's own header checks, so that exactly the text it would decode is checked:
    // its decoder asserts on malformed UTF-8, can read past the end of a truncated sequence
    // and takes overlong forms for ASCII, and its XML parser is only safe on plain XML.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != blockMagic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0)
        return {};

    const std::string_view text (bytes + 8, static_cast<std::size_t> (juce::jmin (sizeInBytes - 8, length)));
    if (! isStrictUtf8 (text) || ! isPlainXmlText (text, stateFormat::maxXmlDepth))
        return {};

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr)
        dropTextElements (*xml);
    return xml;
}

juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml)
{
    const auto copyAttributes = [] (const juce::XmlElement& from, juce::ValueTree& to,
                                    std::initializer_list<const juce::Identifier*> names)
    {
        for (const auto* name : names)
            if (from.hasAttribute (name->toString()))
                to.setProperty (*name, from.getStringAttribute (name->toString()), nullptr);
    };

    juce::ValueTree tree (xml.getTagName());
    copyAttributes (xml, tree, { &stateFormat::factoryProgram, &stateFormat::stateVersion });

    for (const auto* element : xml.getChildIterator())
    {
        if (element->isTextElement())
            continue;

        juce::ValueTree child (element->getTagName());
        copyAttributes (*element, child, { &stateFormat::id, &stateFormat::value });
        tree.appendChild (child, nullptr);
    }

    return tree;
}

juce::ValueTree Parameters::toValueTree() const
{
    const auto snapshot = store->read();

    juce::ValueTree tree (stateFormat::rootType);
    tree.setProperty (stateFormat::factoryProgram, static_cast<int> (snapshot.programIndex), nullptr);
    tree.setProperty (stateFormat::stateVersion, static_cast<int> (stateFormat::currentVersion), nullptr);

    for (std::size_t i = 0; i < numParameters; ++i)
    {
        juce::ValueTree child (stateFormat::paramType);
        child.setProperty (stateFormat::id, params[i]->getParameterID(), nullptr);
        child.setProperty (stateFormat::value, static_cast<double> (snapshot.value[i]), nullptr);
        tree.appendChild (child, nullptr);
    }

    return tree;
}

bool Parameters::loadFromValueTree (const juce::ValueTree& tree)
{
    if (! tree.hasType (stateFormat::rootType))
        return false;

    std::int32_t version = 1;
    if (tree.hasProperty (stateFormat::stateVersion))
        if (! parseStrictInt (tree[stateFormat::stateVersion], version) || version < 1
            || version > stateFormat::currentVersion)
            return false;

    std::int32_t program = 0;
    if (tree.hasProperty (stateFormat::factoryProgram))
        if (! parseStrictInt (tree[stateFormat::factoryProgram], program) || program < 0
            || program >= numFactoryPrograms)
            return false;

    ParameterSnapshot loaded;
    loaded.programIndex = program;

    for (std::size_t i = 0; i < numParameters; ++i)
    {
        const auto& parameter = *params[i];
        const auto parameterId = parameter.getParameterID();

        juce::ValueTree match;
        for (const auto& child : tree)
        {
            if (! child.hasType (stateFormat::paramType) || child[stateFormat::id].toString() != parameterId)
                continue;
            if (match.isValid())
                return false; // the parameter is given twice
            match = child;
        }

        if (! match.isValid())
        {
            if (! defaultForMissing (i, version, loaded.value[i]))
                return false;
            continue;
        }

        if (! match.hasProperty (stateFormat::value))
            return false;

        const auto text = match[stateFormat::value].toString().trim().toStdString();
        double number = 0.0;
        if (! parseStateNumberText (text, number))
            return false;

        const auto value = static_cast<float> (number);
        const auto& range = parameter.getNormalisableRange();
        if (value < range.start || value > range.end)
            return false;

        loaded.value[i] = range.snapToLegalValue (value);
    }

    // All or nothing: one publish, so the audio thread sees the old state or the new one.
    store->update ([&loaded] (ParameterSnapshot& s) noexcept { s = loaded; });

    // The state is in force now: a listener that throws must neither hide that from the
    // caller nor keep the other parameters' listeners from hearing of it.
    for (auto* p : params)
    {
        try
        {
            p->sendValueChangedMessageToListeners (p->convertTo0to1 (p->getPhysicalValue()));
        }
        catch (...)
        {
        }
    }

    return true;
}

} // namespace selvarin
