# Flags shared by every Kestrin target.
#
# Floating point: the filter designer, the curves and the engine are specified
# bit for bit, so the compiler may neither reassociate nor contract a*b+c into
# an FMA. The one fused operation the code wants is written as std::fma.

add_library(kestrin_flags INTERFACE)
target_compile_options(kestrin_flags INTERFACE
    -Wall -Wextra -Wshadow
    -ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # False positives from JUCE's ListenerList under GCC 12.
    target_compile_options(kestrin_flags INTERFACE -Wno-dangling-pointer)
endif()

if(KESTRIN_SANITIZER STREQUAL "address")
    set(_kestrin_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(KESTRIN_SANITIZER STREQUAL "thread")
    set(_kestrin_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT KESTRIN_SANITIZER STREQUAL "")
    message(FATAL_ERROR "Unknown KESTRIN_SANITIZER '${KESTRIN_SANITIZER}'")
endif()
if(_kestrin_san)
    # Applied globally so JUCE, GoogleTest-linked tests and our code agree.
    add_compile_options(${_kestrin_san})
    add_link_options(${_kestrin_san})
endif()
