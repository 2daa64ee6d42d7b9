# Tests of the attribute maps and attribute values.
target_sources(declarativeuitests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AttributeTestObjects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AttributeValueTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AttributesMapTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CopyAttributesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageAttributesTest.cpp
)
