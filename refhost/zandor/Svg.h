// Drawing a map of the reference host as SVG: every object in the style its
// layer's legend definition gives its kind, layers in ascending number, so a
// person can look at what a session or an import produced.
#pragma once

#include <string>

#include "refhost/Map.h"

namespace paz::zandor {

struct TSvgOptions {
  int width = 1000;  // pixels of the drawing's longer side
  int margin = 20;
  bool legend = true;  // layer names and swatches beside the drawing
  std::string title;   // default: the map's file name
};

// The map axes follow its coordinate-system kind as the host's views do:
// kind 1 grows X to the left and Y downwards, every other kind X to the right
// and Y upwards. Areas are drawn with all their rings in one path under the
// even-odd rule, so holes stay open. Colours are the host's 0xAARRGGBB.
std::string RenderSvg(const refhost::THostMap& map, const TSvgOptions& options = {});

// Loads the map file and writes the drawing; EFileError when it cannot write.
void RenderSvgFile(const std::string& mapPath, const std::string& svgPath,
                   const TSvgOptions& options = {});

}  // namespace paz::zandor
