/*
 * Finds the tileset some steps away by listing the folder afresh, sorting the names with
 * NaturalCompare and indexing modulo their count. Nothing is kept between calls, so files added or
 * removed meanwhile count.
 */
#include "FolderSteps.h"

#include "app/DropTarget.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The run of digits that starts at at.
QStringView Digits(const QString& text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return QStringView(text).mid(at, end - at);
}

int CompareNumbers(QStringView a, QStringView b)
{
    const auto significant = [](QStringView digits) {
        qsizetype zeros = 0;
        // Stops before the last digit, so "000" becomes "0" and not an empty run.
        while (zeros + 1 < digits.size() && digits[zeros] == QLatin1Char('0'))
            ++zeros;
        return digits.mid(zeros);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    // Without leading zeros the longer run is the larger number, 10 over 9; nothing is converted,
    // so no run can overflow.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

int NaturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const QStringView x = Digits(a, i);
            const QStringView y = Digits(b, j);
            if (const int order = CompareNumbers(x, y); order != 0)
                return order;
            // Equal values may differ in length: 007 and 7 advance by 3 and 1.
            i += x.size();
            j += y.size();
            continue;
        }
        const QChar x = a[i].toCaseFolded();
        const QChar y = b[j].toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Names such as Set1 and set01 tie up to here; only identical ones give 0.
    return a.compare(b);
}

QString NeighbourTileset(const QString& current, int step)
{
    const QFileInfo file(current);
    QStringList names;
    for (const QString& name : file.dir().entryList(QDir::Files))
        if (name.endsWith(QLatin1String(TilesetSuffix), Qt::CaseInsensitive))
            names << name;
    // A current file that is gone still needs its place in the order, or indexOf below would give
    // -1.
    if (!names.contains(file.fileName()))
        names << file.fileName();
    if (names.size() < 2 || step == 0)
        return {};
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; });
    const qsizetype count = names.size();
    const qsizetype at = names.indexOf(file.fileName());
    // % keeps the sign: with 3 names, at 0 and step -1, the inner -1 becomes 2, the last name.
    const qsizetype next = ((at + step) % count + count) % count;
    return file.dir().filePath(names[next]);
}
