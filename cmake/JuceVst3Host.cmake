# A VST3 host for our tools and tests: JUCE's own VST3 hosting, in a JUCE library of its own (JUCE's sources,
# compiled with -w). It carries its own copy of the VST3 SDK's interfaces, so nothing that links
# it may link fenmar_juce or vst3sdk.
set(FENMAR_VST3HOST_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_processors)
add_library(fenmar_vst3host_juce STATIC)
foreach(_module IN LISTS FENMAR_VST3HOST_JUCE_MODULES)
    target_link_libraries(fenmar_vst3host_juce PRIVATE juce::${_module})
    target_compile_definitions(fenmar_vst3host_juce PUBLIC JUCE_MODULE_AVAILABLE_${_module}=1)
endforeach()
unset(_module)
target_compile_definitions(fenmar_vst3host_juce PUBLIC
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    ${FENMAR_JUCE_DEFINITIONS}
    JUCE_PLUGINHOST_VST3=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=0)
target_compile_definitions(fenmar_vst3host_juce PRIVATE JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
target_include_directories(fenmar_vst3host_juce SYSTEM PUBLIC
    "${JUCE_MODULES_DIR}" "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
# Debian's JUCE decodes images with the system's libpng and libjpeg.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FENMAR_VST3HOST_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)
target_link_libraries(fenmar_vst3host_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS} rt PkgConfig::FENMAR_VST3HOST_IMAGE_LIBS)
target_compile_options(fenmar_vst3host_juce PRIVATE -w)

