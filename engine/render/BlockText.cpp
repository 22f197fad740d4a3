/*
 * Turns a line of text into a flat mesh by looking each character up in a table of 5 x 7 cell
 * patterns. Build walks the text character by character and row by row, asks Filled about each
 * cell, and merges neighbouring filled cells into one quad. Columns gives the width that Build
 * centres the text by, so its spacing and Build's step from letter to letter have to agree. The
 * table is constant and there is no other state.
 */
#include "engine/render/BlockText.h"

#include <cctype>

namespace updraft {

namespace {
// Filled indexes the rows directly, so an entry needs all kGlyphRows strings, each kGlyphColumns
// characters long. A missing row would be a null pointer.
struct Glyph {
  char c;
  const char* rows[BlockText::kGlyphRows];  // '#' filled, top row first
};

// clang-format off
// Corners meet by edges, not only by a point, wherever a letter would
// otherwise fall apart when seen small and at an angle (the B).
const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#####", "#   #", "#   #", "#### ", "#   #", "#   #", "#####"}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {" ### ", "#    ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "    #", " ### "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", "     ", "  #  "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};
// clang-format on

const Glyph* Find(char c) {
  // The cast matters where char is signed: std::toupper is undefined for negative values other
  // than EOF, which bytes above 127 would be.
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : kGlyphs)
    if (g.c == up) return &g;
  return nullptr;
}
}  // namespace

bool BlockText::HasGlyph(char c) { return Find(c) != nullptr; }

int BlockText::Columns(std::string_view text) {
  const int n = static_cast<int>(text.size());
  // "AB" is 2 * 5 + 1 = 11 cells wide. Without the case for empty text the gap count would make
  // the width -1. The size is in bytes, so a UTF-8 character of several bytes takes several
  // places.
  return n == 0 ? 0 : n * kGlyphColumns + (n - 1);
}

bool BlockText::Filled(char c, int column, int row) {
  const Glyph* g = Find(c);
  // The range is checked before the row string is read. An unknown character has no filled cells,
  // so it leaves a gap as wide as a letter.
  if (!g || column < 0 || column >= kGlyphColumns || row < 0 || row >= kGlyphRows) return false;
  return g->rows[row][column] == '#';
}

std::shared_ptr<Mesh> BlockText::Build(std::string_view text, float cellWidth, float cellHeight, Vec3 right, Vec3 up) {
  auto mesh = std::make_shared<Mesh>();
  // Normalised first, so the lengths of `right` and `up` don't change the cell size.
  const Vec3 r = math::Normalize(right) * cellWidth, u = math::Normalize(up) * cellHeight;
  // The order of the operands picks the side: the default axes give (0, 1, 0), and swapping them
  // would turn the normal downwards.
  const Vec3 normal = math::Normalize(glm::cross(up, right));
  // Cell (column, row) from the text's top-left corner, the text centred.
  const float halfW = static_cast<float>(Columns(text)) * 0.5f, halfH = kGlyphRows * 0.5f;
  // Takes cell corners rather than cell middles. For a single letter (halfW 2.5, halfH 3.5),
  // corner (0, 0) lies 2.5 cells left and 3.5 up, and corner (5, 7) lies opposite. Rows count
  // downwards, hence halfH - row.
  auto at = [&](float column, float row) { return r * (column - halfW) + u * (halfH - row); };
  for (size_t i = 0; i < text.size(); ++i) {
    // One blank column follows each letter, so the second letter starts at column 6.
    const int left = static_cast<int>(i) * (kGlyphColumns + 1);
    for (int row = 0; row < kGlyphRows; ++row) {
      // No step in the loop header: the body moves `col` on by one blank cell or past a whole run.
      for (int col = 0; col < kGlyphColumns;) {
        if (!Filled(text[i], col, row)) {
          ++col;
          continue;
        }
        // `end` is one past the run's last filled cell. The top row of H, "#   #", gives the runs
        // 0 to 1 and 4 to 5; its middle row gives a single run, 0 to 5. The whole letter takes 13
        // quads for its 17 cells.
        int end = col;
        while (end < kGlyphColumns && Filled(text[i], end, row)) ++end;
        // Read before the corners are added, so it is the index of this quad's first corner. Quads
        // share no vertices.
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        const float x0 = static_cast<float>(left + col), x1 = static_cast<float>(left + end);
        const float y0 = static_cast<float>(row), y1 = static_cast<float>(row + 1);
        // Wound as the built-in plane is, so the front is the normal's side.
        mesh->positions.push_back(at(x0, y1));
        mesh->positions.push_back(at(x1, y1));
        mesh->positions.push_back(at(x1, y0));
        mesh->positions.push_back(at(x0, y0));
        for (int k = 0; k < 4; ++k) mesh->normals.push_back(normal);
        // The corners went in as bottom left, bottom right, top right, top left; the two triangles
        // share the diagonal from bottom left to top right.
        mesh->indices.insert(mesh->indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        col = end;
      }
    }
  }
  // Has to come after the last quad, as the bounds depend on the positions.
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace updraft
