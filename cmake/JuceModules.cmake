# The project's one JUCE library. JUCE modules are interface targets whose sources compile into
# whatever links them, so only this static library links the juce:: module targets; every other
# target links fenmar_juce and gets the include folder, the switches and the system libraries
# from it. JUCE's own warnings stay out of our build: its sources compile with -w and its headers
# are seen as system headers.
#
# The audio modules decode the preset previews (MP3 from the sound store, WAV for local files); URL
# streams use JUCE's own HTTP code, since JUCE_USE_CURL stays 0. The graphics and GUI modules carry
# the editor; they compile here once and nowhere else. On Linux JUCE loads libX11 itself at run
# time, so the plug-in links no X library; fonts go through FreeType (JUCE's module metadata asks
# pkg-config for it), images through the system's libpng and libjpeg.
#
# JUCE_MODAL_LOOPS_PERMITTED is 1 and PUBLIC: the editor's dialogs may run nested loops, and the GUI
# tests pump the message loop with MessageManager::runDispatchLoopUntil. The switch changes class
# declarations of juce_gui_basics (Component, ModalComponentManager...), so every unit that
# includes JUCE, JUCE's own included, must see the same value.
set(FENMAR_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
                        juce_audio_basics juce_audio_formats)

add_library(fenmar_juce STATIC)
foreach(_module IN LISTS FENMAR_JUCE_MODULES)
    target_link_libraries(fenmar_juce PRIVATE juce::${_module})
    target_compile_definitions(fenmar_juce PUBLIC JUCE_MODULE_AVAILABLE_${_module}=1)
endforeach()
unset(_module)

# JUCE compiles its modules with DEBUG/_DEBUG in Debug and NDEBUG otherwise, and refuses to link
# units that disagree (on Linux JUCE_DEBUG follows _DEBUG), so every unit that includes JUCE gets
# the same switch.
target_compile_definitions(fenmar_juce PUBLIC
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    ${FENMAR_JUCE_DEFINITIONS}
    JUCE_STANDALONE_APPLICATION=0
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_MP3AUDIOFORMAT=1)
target_include_directories(fenmar_juce SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
# What juce_core asks of the system (its module header and Debian's zlib build).
target_link_libraries(fenmar_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS} rt z)
# Debian's JUCE decodes images with the system's libpng and libjpeg instead of its bundled copies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FENMAR_JUCE_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)
target_link_libraries(fenmar_juce PUBLIC PkgConfig::FENMAR_JUCE_IMAGE_LIBS)
# No "JUCE v7.0.5" line on standard error at start-up of every Debug program.
target_compile_definitions(fenmar_juce PRIVATE JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
target_compile_options(fenmar_juce PRIVATE -w)
set_target_properties(fenmar_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
