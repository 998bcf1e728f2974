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
    # GCC 12 false positives inside JUCE (ListenerList; atomics in juce_dsp).
    target_compile_options(kestrin_flags INTERFACE -Wno-dangling-pointer -Wno-stringop-overflow)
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

# How every JUCE build in this project is configured (the plug-in, and the
# hosting library of the test harness and tools).
add_library(kestrin_juce_config INTERFACE)
target_compile_definitions(kestrin_juce_config INTERFACE
    # The default would need VST2 headers, which Debian's JUCE does not carry.
    JUCE_VST3_CAN_REPLACE_VST2=0
    # Debian strips JUCE's bundled codecs; nothing here needs a browser or curl.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    # Assertions on in every build but Release, so tests see them.
    $<$<NOT:$<CONFIG:Release>>:JUCE_FORCE_DEBUG=1>)
