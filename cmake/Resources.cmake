# Pictures, samples and fonts compiled into the system as named binary data.
# Each resource is reached in code by its identifier (the file name with the
# dot turned into an underscore and the hyphen dropped, e.g. fart_wav,
# MontserratMedium_ttf) together with its size. The list keeps the fixed order
# of the resource set; a missing file stops the configuration.
set(TROXA_RESOURCE_NAMES
    images/head_on.jpg
    images/head_standby.jpg
    images/mouth_lit.png
    images/dial_red.png
    images/dial_blue.png
    images/dial_yellow.png
    images/dial_green.png
    images/icon_amp.png
    images/icon_pre.png
    images/page_pre.jpg
    images/icon_post.png
    images/page_post.jpg
    images/train.png
    images/balloon_red.png
    images/balloon_green.png
    images/balloon_tnt.png
    images/mic_overlay.png
    images/rocket.png
    images/rocket_gone.jpg
    samples/sb_dog.wav
    samples/sb_cat.wav
    samples/sb_frog.wav
    samples/sb_car.wav
    samples/sb_drum.wav
    samples/sb_duck.wav
    samples/sb_music.wav
    samples/sb_key1.wav
    samples/sb_key2.wav
    samples/sb_key3.wav
    samples/sb_key4.wav
    samples/sb_key5.wav
    samples/sb_key6.wav
    samples/sb_key7.wav
    samples/sb_ouch.wav
    samples/sb_boing.wav
    samples/fart.wav
    samples/horn1.wav
    samples/horn2.wav
    samples/horn3.wav
    samples/horn4.wav
    fonts/Montserrat-Medium.ttf
    fonts/Montserrat-SemiBold.ttf
    fonts/Poppins-Bold.ttf)

# Watch the folders so that adding a resource file re-runs the configuration.
file(GLOB TROXA_RESOURCE_FOLDER_CONTENTS CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/samples/*"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/*")

set(TROXA_RESOURCE_FILES "")
foreach(name IN LISTS TROXA_RESOURCE_NAMES)
    set(path "${CMAKE_CURRENT_SOURCE_DIR}/resources/${name}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "The resource resources/${name} is missing: the app compiles in every picture, "
                            "sample and font (pictures: tools/render-pictures.sh; samples: tools/generate-samples.sh; "
                            "fonts: tools/fetch-fonts.sh).")
    endif()
    list(APPEND TROXA_RESOURCE_FILES "${path}")
endforeach()

juce_add_binary_data(troxa_resources
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${TROXA_RESOURCE_FILES})

# JUCE regenerates the data only when the list of files changes; a re-rendered picture or
# re-generated sample must rebuild it too.
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_troxa_resources/JuceLibraryCode/BinaryData1.cpp"
                   APPEND DEPENDS ${TROXA_RESOURCE_FILES})
