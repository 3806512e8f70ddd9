# Pictures, samples and fonts compiled into the system as named binary data.
file(GLOB TROXA_RESOURCE_FILES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/samples/*.wav"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/*.ttf"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*.jpg")

if(TROXA_RESOURCE_FILES)
    juce_add_binary_data(troxa_resources
        HEADER_NAME BinaryData.h
        NAMESPACE BinaryData
        SOURCES ${TROXA_RESOURCE_FILES})
else()
    add_library(troxa_resources INTERFACE)
endif()
