// The five build parameters, fixed into the executable by the build
// (CMake cache variables of the same names, see CMakeLists.txt).
#pragma once

#include <string>

namespace params {

extern const std::string sportName;  // the sport as shown in titles
extern const std::string matName;    // the competition area
extern const std::string dirName;    // the install folder's name
extern const std::string fileName;   // the page's file name in the payload
extern const std::string buildDate;  // shown in the banner, plain text

// "Вельтор " + matName + " — " + sportName
std::string programTitle();

}  // namespace params
