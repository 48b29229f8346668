#pragma once

// LV2's atom helpers. Its folder is not a system one here (CMakeLists.txt says why), and the helpers'
// own inline code trips a warning of ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop
