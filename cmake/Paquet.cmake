# The Debian package: `cpack -G DEB` in the build folder (scripts/paquet-debian.sh) installs the LV2 bundle
# in /usr/lib/lv2, the VST3 in /usr/lib/vst3, the Standalone (`corla`), corla-render and corla-chef in
# /usr/bin, and the copyright file (GPL-3.0-or-later) in /usr/share/doc/corla.
set(CPACK_PACKAGE_NAME corla)
set(CPACK_PACKAGE_VENDOR "Brenvik")
set(CPACK_PACKAGE_CONTACT "Brenvik <contact@brenvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Real-time pitch correction for the sung voice (LV2, VST3, Standalone)")
set(CPACK_PACKAGE_DESCRIPTION
    "Corla follows the pitch of a vocal track and pulls each sung note to the nearest allowed note of a key and scale, at a chosen speed. Also corla-render, which corrects audio files, and corla-chef, a leader that drives Corla instances from a script.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_STRIP_FILES ON)
# The libraries the binaries link, found by dpkg-shlibdeps; then what JUCE opens at run time: the X11
# libraries for the editor and the Standalone's window, JACK when a JACK server is used, and a font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0, fonts-dejavu-core")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
include(CPack)

# The package's copyright file, as Debian wants it: ours, with the licence of the embedded fonts taken
# from their own file.
file(READ ${CMAKE_SOURCE_DIR}/editor/polices/LICENCE-DejaVu.txt corla_texte_dejavu)
string(REGEX MATCH "License: bitstream-vera\n( [^\n]*\n)+" CORLA_LICENCE_DEJAVU "${corla_texte_dejavu}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION share/doc/corla)
