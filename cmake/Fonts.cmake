# The text face embedded in the plug-in: Liberation Sans Regular and Bold (SIL Open Font
# Licence, resources/fonts/OFL.txt), which stand in for "Helvetica Neue" where the system
# lacks it. A target of its own, so the names and order of the other resources stay put.

set(TOLVANE_FONT_FILES
    ${CMAKE_SOURCE_DIR}/resources/fonts/LiberationSans-Regular.ttf
    ${CMAKE_SOURCE_DIR}/resources/fonts/LiberationSans-Bold.ttf)

juce_add_binary_data(TolvaneFonts
    HEADER_NAME FontData.h
    NAMESPACE FontData
    SOURCES ${TOLVANE_FONT_FILES})

set_target_properties(TolvaneFonts PROPERTIES POSITION_INDEPENDENT_CODE ON)
