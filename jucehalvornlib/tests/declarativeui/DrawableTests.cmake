# Tests of the drawables and of the colour syntax, without a display.
target_sources(declarativeuitests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AColourTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawableInheritanceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawableAreasTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawableXMLTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DrawableAttributesTest.cpp
)
# Painting into real JUCE components on a desktop window (under xvfb-run).
target_sources(jucehalvornlibguitests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DrawablePaintingGuiTest.cpp
)
# The library tests' shared helpers (build contexts, XML parsing, exception messages).
target_include_directories(declarativeuitests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_include_directories(jucehalvornlibguitests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
