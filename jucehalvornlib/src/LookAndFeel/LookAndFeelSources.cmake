# The look-and-feel: so far the colour syntax of the GUI XML.
target_sources(jucehalvornlib PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AColour.cpp
)
