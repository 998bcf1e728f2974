# kestrin_use_patched_plugin_client(<plug-in target>), after juce_add_plugin:
# the plug-in is built against copies of the framework's plug-in client and GUI
# modules with the patches under cmake/juce applied in the order of cmake/juce/series
# (each patch names its module as the first part of its paths); everything else comes
# from Debian's JUCE as it is. Every hunk must apply exactly where it says, with no
# fuzz and no offset, or the build stops naming the patch: a framework that moved
# under a patch is looked at, not patched by guess (scripts/refresh-juce-patches.sh
# makes the series again once it has been). The copies live in the build tree and are
# made again whenever the series or a patch changes.
# Every target that compiles the GUI module compiles the patched copy: the plug-in's
# shared code (so the module and every editor test that links it) and the hosting
# helper of the tests and tools.
#
# vst3-controller-finite-values.patch: the edit controller kept whatever double a host
# set (NaN, or for the Program parameter also values outside 0..1, which it then turned
# into a program number through an undefined conversion) and answered a text such as
# "nan" with a NaN. The patch holds only values in 0..1 (a NaN changes nothing) and
# refuses texts that read as no finite number.
#
# vst3-private-state-bounds.patch: the VST3 client appends a private section to every
# saved state and, on load, takes that section's size from the blob without checking
# it against the blob's length, so a crafted project makes it read outside the blob.
# The patch adds the bounds check and nothing else.
#
# vst3-private-state-content.patch: the section's bytes were then parsed as a value
# tree, which loops over as many entries or allocates as much as the bytes claim. The
# client only ever writes the bypass flag there; the patch reads only those two forms.
#
# vst3-private-state-refused-loads.patch: a state the processor refused still switched
# the client's bypass from the section, and the host heard success. The processor now
# loads through selvarin::StateLoader, which says whether it took the state; the section
# is applied only then, and setState returns kResultFalse otherwise.
#
# vst3-oversized-blocks.patch: the VST3 client copies each block into scratch buffers
# sized for the block size the host announced; a host that hands over a longer block
# overruns them. The patch processes such a block in slices of the announced size
# (channel counts summed wide), and setupProcessing refuses a block size that is not
# positive, keeping the last accepted set-up, so every slice has a size.
#
# vst3-process-boundary.patch: the client trusted every figure a host hands to the
# audio processor. The patch checks a block once, at the start: a negative length, a
# sample size other than the one set up, a bus count without its array or a bus with
# more channels than its layout (or fewer than none) make the block silence, and
# process refuses it. Its outputs are cleared as far as they can be addressed: every
# channel the host counts on the processor's own buses (up to the slicing's limit of
# 128), and no more bytes a channel than both the set-up's and the block's sample
# size allow. Buses beyond the processor's own are left out of every block.
# setupProcessing refuses a sample rate that is not finite and positive (keeping the
# last accepted set-up) and prepares for at most 2^18 samples (longer blocks go in
# slices); setBusArrangements refuses counts without arrays.
#
# vst3-program-change-reports-values.patch: a program the host selects through the
# client's "Program" parameter arrives on the host's UI thread, which is not the client's
# message thread on Linux without an editor; the client then only cached the program's
# values for output changes, which hosts keep apart from their parameter objects and
# automation controls (Ardour saves those stale controls and puts them back over the
# state on reopening). The patch reports the values as edits from the host's call. A host
# hands such edits back to the processor with a later block (not always the next: it may
# have built that one's changes before it was told), and one restoring a project selects
# its program before it loads the state: so each edit stays outstanding until a block
# applies its value from the host's changes, a state loaded before then reports its own
# value as an edit after it, and the last value the host hands over is the state's. No
# edit the host makes is ever skipped. An edit handed back within a float's precision of
# the value reported (hosts keep values as doubles, floats, plain values or text) counts
# as that edit: held outstanding, it would have every later load reported again.
#
# vst3-program-change-notifies-host.patch: a program picked inside the plug-in reached the
# host only as an edit of the client's "Program" parameter, which hosts that keep that
# parameter out of their own list ignore (Ardour), so they went on showing and saving the
# old preset's name. On the message thread, where that edit goes out at once, the patch
# also announces the change through the host's unit handler for the client's program
# list; such a host then reads the Program value and selects that program again, which
# the client leaves alone as it is already current.
#
# vst3-report-loaded-values.patch: parameter changes the client caches for the host
# before a state load survive it and are reported after it, so a host that applies
# them (Ardour, reopening a session) puts the old values back over the loaded state.
# The patch queues the loaded values in their place (not the client's Bypass, which the
# host learns from the controller), and every report carries the value the processor
# holds when it is sent, so a value changed since the load, by the host or a program,
# is never put back.
#
# vst3-state-stream-reads.patch: reading a sized stream, the client read every piece to
# the start of its buffer, so a stream handing over less than asked per read lost the
# state. The patch reads on behind what came until the stream is exhausted or the size
# is reached.
#
# vst3-parameter-info-index.patch: getParameterInfo with an index the controller never
# announced (negative, the count or beyond) reached the SDK's parameter container, whose
# checked access throws; the exception left the module and the host aborted. The
# controller now refuses such an index itself.
#
# vst3-factory-arguments.patch: the factory looked a class index up in its list without
# a bounds check (a read outside it for a negative index or one past the count), and
# createInstance wrote through the result pointer and read the interface id before
# asking whether either was null. Both are refused.
#
# vst3-unit-info-arguments.patch: unit info, on the controller and the component alike,
# computed the group of unit index - 1 (an overflow for the lowest int), wrote a program
# name through a null pointer, and put every bus of any media type, direction and
# channel, existing or not, in the root unit with success. Now only the buses and
# channels the component announces are in it; the rest is refused.
#
# vst3-controller-null-texts.patch: getParamStringByValue and getParamValueByString
# wrote or read a text through a null pointer; they refuse one.
#
# vst3-controller-refusals.patch: the controller reported success for what it did not
# take: a NaN set as a parameter's value (which changes nothing), a knob mode the SDK
# does not define, and channel context information without an attribute list.
#
# vst3-controller-message-attributes.patch: a text message without an attribute list
# made the controller read through a null pointer; it is refused.
#
# vst3-component-connection.patch: the component's connection point reported success for
# a null peer, disconnected its controller whoever asked, read a message's attributes
# through a null pointer and took any integer in a message's "JuceVST3EditController"
# attribute for the address of a controller and called it. The component now keeps its
# peer to tell it apart, refuses null and unknown messages, and takes only the address
# of a controller alive in the module (the controllers register themselves, in a registry
# that is never destroyed, so that a controller a host releases from its own exit-time
# destructors, after the module's statics, still finds it). A component connected to a
# controller that has not taken its processor (a host that connects the component first
# and loads a state before it connects the controller back, or connects one way only, or
# a controller terminated behind a relaying host's stand-in) called the controller's
# program-edit reports through a null processor and crashed, and read the controller's
# unset MIDI mapping in every block: the component now uses its controller for those only
# once the controller holds this component's processor.
#
# vst3-view-removed-unattached.patch: removed() on a view that was never attached tore
# down its editor and reported success; the view was left without a size until an
# attach. It is refused and the editor stays.
#
# vst3-view-rects.patch: onSize and checkSizeConstraint took any rect: a negative extent
# or coordinates near the int limits overflowed int arithmetic and left the editor with
# no size. Rects with a negative extent or a coordinate beyond 2^24 pixels are refused.
#
# vst3-editor-scale-factor.patch: setContentScaleFactor took any factor; NaN, zero, a
# negative or an extreme one left the editor, and every editor opened after it, with no
# size, and computing its bounds overflowed. Factors outside 1/8 to 16 are refused.
#
# vst3-bus-arrangement-refusal-result.patch: setBusArrangements with more buses than
# the processor has was refused with `false`, which as a tresult is kResultOk; the
# patch returns kResultFalse.
#
# vst3-speaker-arrangement-top-bit.patch: the framework converts a speaker it has no
# name for through a signed 64-bit figure, which an arrangement with its top bit set
# overflows (undefined behaviour); setBusArrangements refuses such an arrangement.
#
# vst3-bus-direction.patch: getBusCount, getBusInfo, activateBus and getBusArrangement
# read every direction other than input as output, so an unknown direction counted,
# described and switched the output buses and reported success. The patch refuses a
# direction that is neither (and counts no buses for it).
#
# vst3-component-null-pointers.patch: the component's queryInterface compared the
# host's id and wrote its answer through the host's pointer unchecked, and
# getControllerClassId wrote the id the same way; each now refuses a null.
#
# vst3-shared-run-loop.patch: on Linux the client serves the framework's file descriptors
# through the run loop the host hands to each editor's frame, and keeps those loops in a
# multiset. A host hands the same loop to every editor; when one editor's frame went
# away the client erased that loop by value, every entry for it, so the editors still
# open were served by nobody (the framework's own message thread stays stopped while a
# host loop has taken over): they stopped painting and taking input. The patch erases
# the one entry of the frame going away.
#
# gui-focus-follows-click.patch: when a window gets the system's input focus back, the
# peer hands the keyboard focus to the component that had it when the window lost it.
# A click into the window asks for the system focus itself and moves the keyboard focus
# to the clicked control before that focus-in event arrives (always without a window
# manager, and in hosts such as Ardour), so keys went to the old control while the
# clicked one showed the focus ring. The patch leaves a focus that is already inside
# the window where it is.
#
# gui-own-display-errors.patch: Xlib hands every X error to one handler per process,
# which in a plug-in is the host's (GTK's ends the process). The host and its window
# manager destroy windows that requests on the module's own display name (the host's
# window, its frame, the editor's window inside them) at any moment: walking up the
# tree to decide about focus then failed with BadWindow and took the host down. The
# patch sets a wire-to-error hook on that display alone, for every error code, which
# counts the error and drops it, so no error of the module's display reaches the host's
# handler and no process-wide handler is ever swapped (the shared-memory probe reads
# the count instead of trapping errors with its own handler). Requests on windows that
# may be gone already check their results; the ones that did not now do nothing on
# failure: the drag-and-drop target search stops, a window whose geometry cannot be
# read keeps its bounds rather than shrink to nothing, and a snapshot of a window gone
# is empty.

function(kestrin_use_patched_plugin_client plugin_target)
    # Each patched module and the framework target that compiles its sources.
    set(modules juce_audio_plugin_client juce_gui_basics)
    set(juce_audio_plugin_client_target juce_audio_plugin_client_VST3)
    set(juce_gui_basics_target juce_gui_basics)
    set(copy "${CMAKE_BINARY_DIR}/juce-patched")
    set(series_file "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce/series")
    file(STRINGS "${series_file}" series REGEX "^[^#]")
    list(TRANSFORM series STRIP)
    list(REMOVE_ITEM series "")
    file(GLOB present CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce/*.patch")
    set(listed ${series})
    list(SORT listed)
    list(SORT present)
    if(NOT listed STREQUAL present)
        message(FATAL_ERROR "cmake/juce/series must list every patch in cmake/juce once: "
            "it lists [${listed}], the folder holds [${present}]")
    endif()
    set(patches ${series})
    list(TRANSFORM patches PREPEND "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce/")
    # An edited patch or series must make the copy again, not only an added or removed one.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches} "${series_file}")

    file(SHA256 "${series_file}" fingerprint)
    string(APPEND fingerprint "\n")
    foreach(p IN LISTS patches)
        file(SHA256 "${p}" hash)
        string(APPEND fingerprint "${hash}\n")
    endforeach()

    set(stamp "${copy}/patches.applied")
    set(applied "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" applied)
    endif()

    set(complete TRUE)
    foreach(module IN LISTS modules)
        if(NOT EXISTS "${copy}/${module}")
            set(complete FALSE)
        endif()
    endforeach()

    if(NOT applied STREQUAL fingerprint OR NOT complete)
        find_program(KESTRIN_PATCH_TOOL patch REQUIRED)
        file(REMOVE_RECURSE "${copy}")
        foreach(module IN LISTS modules)
            file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${copy}")
        endforeach()
        foreach(p IN LISTS patches)
            execute_process(
                COMMAND "${KESTRIN_PATCH_TOOL}" -p0 --forward --batch --fuzz=0 --no-backup-if-mismatch -i "${p}"
                WORKING_DIRECTORY "${copy}"
                RESULT_VARIABLE rc
                OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
            # patch takes a hunk found elsewhere in the file (an offset) as success.
            if(NOT rc EQUAL 0 OR out MATCHES "offset|fuzz")
                file(REMOVE_RECURSE "${copy}")
                message(FATAL_ERROR "${p} does not apply exactly, in the order of ${series_file}, "
                    "to the modules under ${JUCE_MODULES_DIR}:\n${out}")
            endif()
        endforeach()
        # The copies keep the framework's old file times; a file that a dropped or
        # changed patch puts back must still count as newer than its objects.
        file(GLOB_RECURSE copied "${copy}/*")
        foreach(f IN LISTS copied)
            file(TOUCH_NOCREATE "${f}")
        endforeach()
        file(WRITE "${stamp}" "${fingerprint}")
    endif()

    # The VST3 wrapper target and the GUI module compile their sources from the copies.
    foreach(module IN LISTS modules)
        set(source "${JUCE_MODULES_DIR}/${module}")
        set(target "${${module}_target}")
        get_target_property(sources ${target} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${source}/" "${copy}/${module}/" OUTPUT_VARIABLE patched)
        if(patched STREQUAL sources)
            message(FATAL_ERROR "The sources of ${target} are not under ${source}")
        endif()
        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${patched}")
    endforeach()

    # Headers the client includes by module path must come from the copy too, or a
    # compiler that tells files apart by path (clang) sees some of them twice.
    target_include_directories(${plugin_target}_VST3 BEFORE PRIVATE "${copy}")
endfunction()
