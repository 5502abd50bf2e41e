// The design's font names on Linux: "Arial" and "Courier New" by their metric twins, "SimSun"
// by an installed CJK font, each with a CJK fallback so Chinese captions render.
#pragma once

namespace kmrdemo {

void installFontSubstitutions();

} // namespace kmrdemo
