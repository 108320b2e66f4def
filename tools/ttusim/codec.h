// Byte codecs of the field-service simulators: base64 frames and the
// upper-case hexadecimal text the simulated meters exchange.
#pragma once

#include <string>
#include <string_view>

namespace ttusim {

std::string Base64Encode(std::string_view bytes);
// Standard alphabet, "=" fill, length a multiple of 4; false for anything else.
bool Base64Decode(std::string_view text, std::string *out);
// Upper-case hexadecimal digits of bytes.
std::string HexText(std::string_view bytes);

}  // namespace ttusim
