#pragma once

// The one status bar: where its three texts go, and how the designed status text is fitted
// into its room. The designed text ("File: …   //   Name: …") comes first; the readout of
// the tile under the pointer and a notice (a reload that failed, a list that could not be
// stored) share only the room it leaves, so neither ever covers it. Widths come from the
// front-end's own measure of its font, in its own units (pixels).

#include <functional>
#include <string>
#include <string_view>

// The natural widths of the three texts, margins included; 0 for a text that is not shown.
struct TStatusWidths {
    int Status = 0;
    int Readout = 0;
    int Notice = 0;
    // A readout or notice that would be cut narrower than this is hidden instead.
    int LeastCut = 0;
};

// One text's place on the bar; Width 0 when it is hidden.
struct TStatusSpan {
    int X = 0;
    int Width = 0;
    bool operator==(const TStatusSpan&) const = default;
};

struct TStatusPlaces {
    TStatusSpan Status;
    TStatusSpan Readout;
    TStatusSpan Notice;
    bool operator==(const TStatusPlaces&) const = default;
};

// Places the texts on a bar room wide (the bar less its size grip), left to right: the status
// text from 0, then the readout, then the notice at the right end, with no gap between them.
// The status text takes its natural width (cut to room); of what it leaves, the notice takes
// its natural width first (it tells of something that happened, and goes again, while the
// readout follows the pointer), then the readout. Whatever room is left over goes to the
// status text, so the three together always span the room.
TStatusPlaces LayOutStatusBar(int room, const TStatusWidths& widths);

// How wide a text is when drawn, in the bar's units.
using TTextMeasure = std::function<int(std::string_view text)>;

// The status text (UTF-8, "File: NAME   //   Name: TITLE   //   Version: …") fitted into
// width as measure counts it: the text itself when it fits; otherwise NAME and TITLE give way
// before any figure, each cut in its middle with "…" standing for what is left out, as little
// as makes the text fit, the characters kept shared evenly between them (the shorter one
// stays whole while the other is longer); when even "File: …" and "Name: …" do not fit, the
// end of that is cut, with "…" after the last character kept; empty when not even "…" fits.
// Characters are never split. A text that does not begin with "File: " has no NAME and is
// only cut at its end.
std::string FitStatusText(std::string_view text, int width, const TTextMeasure& measure);
