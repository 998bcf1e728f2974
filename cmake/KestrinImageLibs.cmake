# kestrin_image_libs: the image libraries Debian's JUCE includes instead of its
# bundled copies, for every target that compiles the framework's graphics code.
# On Linux they are the framework's own pkg-config target; on Windows they come
# from the MinGW prefix that scripts/mingw-libs.sh builds (KESTRIN_MINGW_SYSROOT).
add_library(kestrin_image_libs INTERFACE)
if(WIN32)
    find_library(KESTRIN_PNG_LIBRARY NAMES png16 REQUIRED)
    find_library(KESTRIN_JPEG_LIBRARY NAMES jpeg REQUIRED)
    find_library(KESTRIN_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
    target_link_libraries(kestrin_image_libs INTERFACE
        ${KESTRIN_PNG_LIBRARY} ${KESTRIN_JPEG_LIBRARY} ${KESTRIN_ZLIB_LIBRARY})
else()
    target_link_libraries(kestrin_image_libs INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
