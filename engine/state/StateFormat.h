#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

namespace selvarin
{

/** Names and limits of the saved state: a "SelvarinState" tree with one "PARAM" child per parameter. */
namespace stateFormat
{
    inline const juce::Identifier rootType { "SelvarinState" };
    inline const juce::Identifier paramType { "PARAM" };
    inline const juce::Identifier factoryProgram { "factoryProgram" };
    inline const juce::Identifier stateVersion { "stateVersion" };
    inline const juce::Identifier id { "id" };
    inline const juce::Identifier value { "value" };

    /** The version written; versions 1 to this one are read. */
    inline constexpr std::int32_t currentVersion = 4;
    /** Larger state data is ignored unread. */
    inline constexpr int maxStateBytes = 1048576;
    /** Deeper XML is refused unparsed: the format nests two levels, and the framework's parser recurses. */
    inline constexpr int maxXmlDepth = 64;
} // namespace stateFormat

/** parseStrictIntText on the property's text; out is written only on success. */
bool parseStrictInt (const juce::var& value, std::int32_t& out);

/**
    Unwraps the framework's binary XML block (magic "VC2!", length, XML text, 0 byte)
    and parses it, as AudioProcessor::getXmlFromBinary does, but only when the text
    is strict UTF-8 and plain XML nested at most maxXmlDepth deep (isPlainXmlText):
    the framework's decoder and parser are not safe on anything else. Text content,
    which a value tree cannot hold, is removed. Null when nothing could be read.
*/
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

/**
    The state tree of a state's XML element, as far as the reader looks: the element's
    type with its "factoryProgram" and "stateVersion" attributes, and one tree per child
    element with its type and its "id" and "value" attributes, every attribute as text.
    It stands in for ValueTree::fromXml, which would decode an attribute named
    "base64:..." into a binary block of whatever size the value declares.
*/
juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml);

} // namespace selvarin
