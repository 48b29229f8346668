# JUCE for the whole tree, compiled once, in layers so that each of our libraries links only what it
# uses: corla_juce_noyau (core, events) under the network layer and the leader tool, corla_juce_audio
# (processors, formats, graphics) under the plug-in's code, corla_juce_appareils (audio devices and
# utilities) for the Standalone only. JUCE's own module targets would compile their sources into every
# target that links them; here each module's .cpp files are added to exactly one library, and its
# include folder, definitions and system libraries travel with that library.

# The product's identity, used by the plug-in assembly and the host tests.
set(CORLA_NOM_PRODUIT "Corla")
set(CORLA_LV2_URI "https://brenvik.example/plugins/corla")

# Every JUCE switch, in one place. Debian's JUCE has no bundled codecs, curl or web view: FLAC comes
# from the system library, the rest is off.
set(CORLA_OPTIONS_JUCE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    # The VST3 takes MIDI as events: no 2,080 hidden parameters standing for the controllers.
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_JACK=1
    JUCE_ALSA=1
    # The Standalone's JACK client keeps the product's name.
    JUCE_JACK_CLIENT_NAME="${CORLA_NOM_PRODUIT}"
    JUCE_STRICT_REFCOUNTEDPOINTER=1)
# Our own Standalone application (assembly/Autonome.cpp) on JUCE's window and player, in place of JUCE's.
set(CORLA_AUTONOME_JUCE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
# The plug-in never runs a modal loop; only the host-test harness, which plays a host, allows them.
set(CORLA_BOUCLES_MODALES_JUCE JUCE_MODAL_LOOPS_PERMITTED=0)

add_library(corla_options_juce INTERFACE)
target_compile_definitions(corla_options_juce INTERFACE ${CORLA_OPTIONS_JUCE} ${CORLA_BOUCLES_MODALES_JUCE})
target_link_libraries(corla_options_juce INTERFACE juce::juce_recommended_config_flags)

get_property(corla_modules_juce GLOBAL PROPERTY _juce_module_names)

# corla_juce_bibliotheque(<target> <modules>...): a static library compiling the given JUCE modules.
# The layers below must be linked to it afterwards; the modules they hold are left out here.
function(corla_juce_bibliotheque cible)
    add_library(${cible} STATIC)
    target_link_libraries(${cible} PUBLIC corla_options_juce)
    foreach(module IN LISTS ARGN)
        get_target_property(sources juce::${module} INTERFACE_SOURCES)
        get_target_property(definitions juce::${module} INTERFACE_COMPILE_DEFINITIONS)
        get_target_property(dossiers juce::${module} INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(liens juce::${module} INTERFACE_LINK_LIBRARIES)
        target_sources(${cible} PRIVATE ${sources})
        # Quoted: the build-type definitions are one generator expression holding semicolons.
        target_compile_definitions(${cible} PUBLIC "${definitions}")
        target_include_directories(${cible} PUBLIC ${dossiers})
        foreach(lien IN LISTS liens)
            string(REGEX REPLACE "^juce::" "" nom "${lien}")
            if(NOT nom IN_LIST corla_modules_juce)
                target_link_libraries(${cible} PUBLIC ${lien})
            endif()
        endforeach()
    endforeach()
endfunction()

corla_juce_bibliotheque(corla_juce_noyau juce_core juce_events)

corla_juce_bibliotheque(corla_juce_audio
    juce_data_structures juce_audio_basics juce_audio_formats juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_processors)
# Debian's JUCE reads PNG and JPEG with the system libraries, which its own targets link for juce_graphics.
target_link_libraries(corla_juce_audio PUBLIC corla_juce_noyau PkgConfig::CORLA_FLAC
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

corla_juce_bibliotheque(corla_juce_appareils juce_audio_devices juce_audio_utils)
target_link_libraries(corla_juce_appareils PUBLIC corla_juce_audio)
