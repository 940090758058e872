# Factory content compiled into the plug-in: the wordmark, the eleven factory clicks and
# the archive of factory presets. The clicks and the wordmark are made by
# scripts/make-factory-content.py and committed; the preset archive is packed at build
# time from the preset documents in resources/presets.

set(TOLVANE_RESOURCE_DIR ${CMAKE_SOURCE_DIR}/resources)
set(TOLVANE_PRESETS_ZIP ${CMAKE_BINARY_DIR}/resources/presets.zip)

file(GLOB_RECURSE TOLVANE_PRESET_FILES CONFIGURE_DEPENDS
    RELATIVE ${TOLVANE_RESOURCE_DIR}/presets
    ${TOLVANE_RESOURCE_DIR}/presets/*.qvpreset)
list(SORT TOLVANE_PRESET_FILES)
list(TRANSFORM TOLVANE_PRESET_FILES PREPEND ${TOLVANE_RESOURCE_DIR}/presets/ OUTPUT_VARIABLE TOLVANE_PRESET_PATHS)

# A fixed time stamp keeps the archive's bytes the same from build to build.
set(TOLVANE_PACK_PRESETS
    ${CMAKE_COMMAND} -E tar cf ${TOLVANE_PRESETS_ZIP} --format=zip "--mtime=2024-01-01 00:00:00 UTC"
    ${TOLVANE_PRESET_FILES})

add_custom_command(
    OUTPUT ${TOLVANE_PRESETS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${TOLVANE_PRESETS_ZIP}
    COMMAND ${TOLVANE_PACK_PRESETS}
    WORKING_DIRECTORY ${TOLVANE_RESOURCE_DIR}/presets
    DEPENDS ${TOLVANE_PRESET_PATHS}
    COMMENT "Packing the factory presets into presets.zip"
    VERBATIM)

# The resource generator wants every input to exist when the project is configured.
if(NOT EXISTS ${TOLVANE_PRESETS_ZIP})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/resources)
    execute_process(COMMAND ${TOLVANE_PACK_PRESETS}
        WORKING_DIRECTORY ${TOLVANE_RESOURCE_DIR}/presets
        ERROR_QUIET)
endif()

# The order of the sources is the order of BinaryData::namedResourceList.
set(TOLVANE_RESOURCE_FILES
        ${TOLVANE_RESOURCE_DIR}/quillmere-wordmark.png
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 1.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 10.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 11.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 2.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 3.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 4.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 5.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 6.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 7.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 8.wav"
        "${TOLVANE_RESOURCE_DIR}/clicks/Click 9.wav"
        ${TOLVANE_PRESETS_ZIP})

juce_add_binary_data(TolvaneResources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${TOLVANE_RESOURCE_FILES})

# The generator's own rule only watches its list of inputs; regenerate when any input changes.
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_TolvaneResources/JuceLibraryCode/BinaryData1.cpp
    APPEND
    DEPENDS ${TOLVANE_RESOURCE_FILES})

set_target_properties(TolvaneResources PROPERTIES POSITION_INDEPENDENT_CODE ON)
