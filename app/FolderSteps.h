#pragma once

// Stepping through the tilesets of a folder: names in natural order, so that set2 comes
// before set10, wrapping at either end.

#include <QString>

// < 0, 0 or > 0 as a sorts before, with or after b: runs of digits compare by their value,
// the rest without regard to case; names that still tie compare by their characters.
int NaturalCompare(const QString& a, const QString& b);

// The tileset (a file whose name ends in .tnx, of any case; hidden files left out) step
// places after (step > 0) or before (step < 0) current in current's folder, wrapping
// around; current itself need not exist any more. Empty when the folder holds no other.
QString NeighbourTileset(const QString& current, int step);
