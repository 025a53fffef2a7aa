# The program's layers, and the check that keeps them: a folder may include its own headers and
# those of the folders listed for it, never one above it. Run as a test:
#   cmake -DSOURCE_DIR=<the source tree> -P CheckLayers.cmake
#
#   cli     app              the executables' command code and windows
#   editor  emoticon  menus  the gesture form, the Emoticon Creator, the flat menus
#   widgets                  controls and the button capture both forms share
#   gesture  media           gesture packages and documents; importing clips and sounds
#   picture                  picture decoding and controls
#   resources                the command vocabulary, dialog templates, images
#   platform                 the thin layer over the system (files, text, sound, channel, prompts)
set(KORVEL_LAYER_platform "")
set(KORVEL_LAYER_resources platform)
set(KORVEL_LAYER_picture platform)
set(KORVEL_LAYER_media platform picture)
set(KORVEL_LAYER_gesture platform resources)
set(KORVEL_LAYER_widgets platform resources picture)
set(KORVEL_LAYER_menus platform resources)
set(KORVEL_LAYER_emoticon platform resources picture widgets)
set(KORVEL_LAYER_editor platform resources picture widgets gesture media)
set(KORVEL_LAYER_app platform resources picture widgets gesture media menus editor emoticon)
set(KORVEL_LAYER_cli platform resources picture widgets gesture media editor emoticon)
set(KORVEL_LAYERS platform resources picture media gesture widgets menus emoticon editor app cli)

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCE_DIR=<the source tree>")
endif()

set(violations "")
foreach(layer IN LISTS KORVEL_LAYERS)
    file(GLOB files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
    foreach(file IN LISTS files)
        file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/[^\"]+\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
            string(REGEX REPLACE "/.*" "" target "${header}")
            if(target STREQUAL layer OR NOT target IN_LIST KORVEL_LAYERS)
                continue()
            endif()
            if(target IN_LIST KORVEL_LAYER_${layer})
                continue()
            endif()
            list(APPEND violations "${file} includes ${header}: ${layer}/ may include only ${layer}/ and [${KORVEL_LAYER_${layer}}]")
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes that cross the layers upwards:\n  ${text}")
endif()
message(STATUS "Layers hold: no folder includes one above it")
