// Joins the firmware hex files into one Intel-hex image of the whole flash.
#pragma once

#include <iostream>
#include <string>

namespace sabrel {

// 0 when the image was written, -1 after a failure reported on `out`.
// `bit` may be empty.
int BuildFlashImage(const std::string& appboot, const std::string& bit, const std::string& dfu,
                    const std::string& crcHex, const std::string& image, std::ostream& out = std::cout);

}  // namespace sabrel
