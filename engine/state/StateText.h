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
    An upper bound of how deeply the elements of an XML text nest, found without
    parsing it: comments, CDATA sections, processing instructions and declarations
    are skipped, quoted attribute values are stepped over, and anything unclear
    counts as an opened element. The state reader refuses deep texts before the
    framework's recursive parser sees them, since deep nesting would overflow the
    stack of the host's thread.
*/
int xmlNestingDepth (std::string_view text);

} // namespace selvarin
