#pragma once

#include <cstdint>
#include <string_view>

namespace selvarin
{

/**
    Reads a saved-state integer: an optional minus sign (no plus sign, no
    whitespace), then one or more decimal digits up to the end, within the int32
    range. Leading zeros are allowed. out is written only on success.
*/
bool parseStrictIntText (std::string_view text, std::int32_t& out);

/**
    Reads a saved-state number: the whole text must be one number in the classic C
    locale (trailing whitespace allowed), finite and no larger in magnitude than the
    largest float. out is written only on success. Callers trim leading whitespace.
*/
bool parseStateNumberText (std::string_view text, double& out);

/**
    Whether the text, up to its first zero byte, is well-formed UTF-8: no overlong
    forms, no surrogates, nothing above U+10FFFF. The framework's decoder accepts
    overlong forms, which would let "\xc0\xbe" stand for '>' behind a byte-wise check.
*/
bool isStrictUtf8 (std::string_view text);

/**
    Whether an XML text keeps to the plain subset that the framework's XML parser
    reads without hazard, with elements nested at most maxDepth deep. That parser
    recurses once per level (deep nesting overflows the host thread's stack), can
    loop forever on a processing instruction inside an element, and can read past
    the end of its text on a cut-off character reference; it also goes on parsing
    after most errors. So only this is accepted: a prolog of whitespace, comments
    and processing instructions; then one element whose names are ASCII (a letter
    or '_', then also digits, '-' and '.'; no ':', so no prefixed names, to which
    the framework gives meanings of its own), whose attributes are distinct within
    each tag and have quoted values, and whose content holds text, comments, CDATA
    sections and elements of the same kind; character references are the five
    named ones or numeric ones of a Unicode scalar value.
    Whatever follows the root element is ignored, as the parser ignores it, and so
    is everything after a zero byte, which ends the parser's text. The bytes are
    read as they stand, so the text must also pass isStrictUtf8. The saved state
    as written lies well inside this subset.
*/
bool isPlainXmlText (std::string_view text, int maxDepth);

} // namespace selvarin
