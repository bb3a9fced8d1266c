// The colours of the four controllers in the game screens and the results (0xAARRGGBB).
#pragma once

namespace Velbin {
// Text and frame colour of each controller 0..3.
inline constexpr unsigned kPlayerColor[4] = {0xFFEFDD93u, 0xFFD3423Du, 0xFFA6A8F3u, 0xFFBDDA80u};
// Border colour of each controller 0..3.
inline constexpr unsigned kPlayerBorderColor[4] = {0xFFE2C965u, 0xFFE96D53u, 0xFF8ABDF6u, 0xFF9CE266u};
} // namespace Velbin
