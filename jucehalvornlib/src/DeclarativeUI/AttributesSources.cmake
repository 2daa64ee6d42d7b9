# The attribute maps and attribute values.
target_sources(jucehalvornlib PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AttributeValue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AttributeValueText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AttributesMap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AttributesMapImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CopyAttributes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SmartComponent.cpp
)
