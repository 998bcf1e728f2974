#pragma once

#include "SmokeChecks.h"

namespace kestrin::smoke
{

/**
    Encodes a small image as PNG and as JPEG and decodes it again through the
    framework's codecs. On Windows these run on libpng and libjpeg built for MinGW
    by the project's script, whose types must agree with the headers the framework
    was compiled against; a mismatch shows here rather than in a user's editor.
*/
void checkImageCodecs (SmokeChecks& checks);

} // namespace kestrin::smoke
