#include "StatusLayout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::string_view Ellipsis = "\xE2\x80\xA6"; // U+2026 in UTF-8
constexpr std::string_view FilePrefix = "File: ";
constexpr std::string_view Separator = "   //   ";
constexpr std::string_view TitleLead = "   //   Name: ";
constexpr std::string_view FiguresLead = "   //   Version: ";

// The room a text of natural width takes of room: all it needs, as much as there is, or none
// when that would cut it below leastCut.
int Share(int natural, int room, int leastCut)
{
    const int share = std::min(natural, room);
    return share <= 0 || (share < natural && share < leastCut) ? 0 : share;
}

// The offsets at which the characters of text begin, and its size last: a byte that is not a
// UTF-8 continuation begins a character, so no cut ever splits a valid sequence.
std::vector<size_t> CharacterStarts(std::string_view text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.empty() || starts.front() != 0)
        starts.insert(starts.begin(), 0);
    starts.push_back(text.size());
    return starts;
}

// The largest k in [0, count] for which fits(k) holds, fits being true up to some k and false
// after it; -1 when it holds for none.
template <typename TFits>
long long Largest(long long count, const TFits& fits)
{
    long long low = -1; // fits(low) holds, or low is -1
    long long high = count + 1; // fits(high) fails, or high is past count
    while (high - low > 1) {
        const long long middle = low + (high - low) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}

// A part of the status text that gives way in its middle, "…" standing for what is left out.
class TElidable {
public:
    TElidable(std::string_view text, const TTextMeasure& measure)
        : FText(text), FStarts(CharacterStarts(text)), FMeasure(measure), FWidth(text.empty() ? 0 : measure(text))
    {
    }

    long long Characters() const { return static_cast<long long>(FStarts.size()) - 1; }

    // The part with all but kept of its characters left out, the first half of them before
    // "…" and the second after it; the part itself when that is no narrower.
    std::string Kept(long long kept) const
    {
        if (kept >= Characters())
            return std::string(FText);
        const long long front = (kept + 1) / 2;
        const long long back = kept / 2;
        std::string shortened(FText.substr(0, FStarts[static_cast<size_t>(front)]));
        shortened += Ellipsis;
        shortened += FText.substr(FStarts[static_cast<size_t>(Characters() - back)]);
        return FMeasure(shortened) < FWidth ? shortened : std::string(FText);
    }

private:
    std::string_view FText;
    std::vector<size_t> FStarts;
    const TTextMeasure& FMeasure;
    int FWidth;
};

} // namespace

TStatusPlaces LayOutStatusBar(int room, const TStatusWidths& widths)
{
    room = std::max(0, room);
    const int status = std::clamp(widths.Status, 0, room);
    const int notice = Share(widths.Notice, room - status, widths.LeastCut);
    const int readout = Share(widths.Readout, room - status - notice, widths.LeastCut);
    TStatusPlaces places;
    places.Notice = {room - notice, notice};
    places.Readout = {room - notice - readout, readout};
    places.Status = {0, room - notice - readout};
    return places;
}

std::string FitStatusText(std::string_view text, int width, const TTextMeasure& measure)
{
    if (measure(text) <= width)
        return std::string(text);
    // text = head NAME middle TITLE rest; the figures after TITLE are found from the end, so a
    // title that holds a separator of its own still gives way as a whole.
    std::string_view head;
    std::string_view name;
    std::string_view middle;
    std::string_view title;
    std::string_view rest = text;
    if (text.starts_with(FilePrefix)) {
        head = text.substr(0, FilePrefix.size());
        std::string_view after = text.substr(FilePrefix.size());
        const size_t nameEnd = std::min(after.find(Separator), after.size());
        name = after.substr(0, nameEnd);
        after = after.substr(nameEnd);
        rest = after;
        if (after.starts_with(TitleLead)) {
            middle = after.substr(0, TitleLead.size());
            after = after.substr(TitleLead.size());
            const size_t titleEnd = std::min(after.rfind(FiguresLead), after.size());
            title = after.substr(0, titleEnd);
            rest = after.substr(titleEnd);
        }
    }
    const TElidable shortName(name, measure);
    const TElidable shortTitle(title, measure);
    // NAME and TITLE with kept of their characters in all, shared between them as evenly as
    // they allow: the one that is shorter is kept whole once the other has more.
    const auto elided = [&](long long kept) {
        const long long forName = std::min(shortName.Characters(), std::max((kept + 1) / 2, kept - shortTitle.Characters()));
        std::string candidate(head);
        candidate += shortName.Kept(forName);
        candidate += middle;
        candidate += shortTitle.Kept(kept - forName);
        candidate += rest;
        return candidate;
    };
    const long long all = shortName.Characters() + shortTitle.Characters();
    if (all > 0) {
        // Both whole fit no more; all - 1 is the most that may.
        const long long kept = Largest(all - 1, [&](long long k) { return measure(elided(k)) <= width; });
        if (kept >= 0)
            return elided(kept);
    }
    // Cut at the end of what is left, "File: …" and the rest, or the whole text without a NAME.
    const std::string whole = elided(0);
    const std::vector<size_t> ends = CharacterStarts(whole);
    const auto cut = [&](long long kept) { return whole.substr(0, ends[static_cast<size_t>(kept)]) + std::string(Ellipsis); };
    const long long kept = Largest(static_cast<long long>(ends.size()) - 2, [&](long long k) { return measure(cut(k)) <= width; });
    return kept >= 0 ? cut(kept) : std::string();
}
