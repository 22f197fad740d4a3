#pragma once
// Words painted on the ground: capital letters, digits and a few signs from a
// 5 x 7 grid of cells, as one flat mesh of quads (each row's run of filled
// cells is one quad). The text is centred on the origin and lies in the plane
// of `right` (the reading direction) and `up` (towards the letters' tops); it
// faces the side it reads from, up x right in this world's left-handed axes
// (the defaults read from above, +z at the top). Cells may be stretched along
// `up`, as road markings are, so that a word still reads when seen at a
// grazing angle.
#include <memory>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace updraft {

class BlockText {
 public:
  static constexpr int kGlyphColumns = 5;
  static constexpr int kGlyphRows = 7;

  // Whether `c` has a glyph (lower case reads as upper case; a space is
  // blank). Any other character is drawn as a blank.
  static bool HasGlyph(char c);
  // How many cells wide a line of `text` is: five per character, one between
  // characters.
  static int Columns(std::string_view text);
  // Whether the cell at (column, row) of `c` is filled; row 0 is the top.
  static bool Filled(char c, int column, int row);
  // The mesh of `text`, each cell `cellWidth` along `right` and `cellHeight`
  // along `up`, vertex colours white. Empty for an empty text.
  static std::shared_ptr<Mesh> Build(std::string_view text, float cellWidth, float cellHeight, Vec3 right = Vec3(1, 0, 0),
                                     Vec3 up = Vec3(0, 0, 1));
};

}  // namespace updraft
