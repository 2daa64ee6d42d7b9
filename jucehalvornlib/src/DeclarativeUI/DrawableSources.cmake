# The drawables: the composite drawable of every component with its fill, border and text parts,
# their XML reading and their attribute tables. They paint with juce_graphics (linked through fenmar_juce).
target_sources(jucehalvornlib PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/JuceColour.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawableXMLReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IDrawable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilledDrawable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrokeDrawable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextDrawable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ADrawable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ADrawablePaint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ADrawableXML.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ADrawableAttributes.cpp
)
