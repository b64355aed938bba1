/*
 * Adapts the recent-files logic of RecentList to Qt types. Paths are turned into native byte
 * strings, handed to RecentList, and the results turned back, so order, duplicates and limit are
 * decided there. FromGroup and ToGroup do the same for the settings values, with both naming
 * entries through EntryName.
 */
#include "RecentFiles.h"

#include "core/RecentList.h"
#include "platform/NativePath.h"

namespace RecentFiles {

namespace {

std::string Native(const QString& path)
{
    return NativeFromPath(path.toStdU16String());
}

QString Shown(const std::string& native)
{
    return QString::fromStdU16String(PathFromNative(native));
}

} // namespace

QStringList Pushed(QStringList list, const QString& path)
{
    // RecentList compares native strings, so the whole list and the new path are converted the
    // same way.
    std::vector<std::string> native;
    for (const QString& entry : list)
        native.push_back(Native(entry));
    QStringList pushed;
    for (const std::string& entry : RecentList::Pushed(std::move(native), Native(path)))
        pushed << Shown(entry);
    return pushed;
}

RecentList::TChange Change(RecentList::TChange::TKind kind, const QString& path)
{
    return {kind, Native(path)};
}

QStringList Replayed(const QStringList& list, const std::vector<RecentList::TChange>& changes)
{
    std::vector<std::string> native;
    for (const QString& entry : list)
        native.push_back(Native(entry));
    QStringList replayed;
    for (const std::string& entry : RecentList::Replayed(std::move(native), changes))
        replayed << Shown(entry);
    return replayed;
}

QStringList FromGroup(const QVariantMap& stored)
{
    std::vector<std::string> texts;
    for (int place = 1; place <= Limit; ++place) {
        const QVariant entry = stored.value(QString::fromStdString(RecentList::EntryName(place)));
        // A missing or non-string value becomes an empty text instead of being left out, so later
        // entries keep their places. A stored number 5 is not read as the path "5".
        texts.push_back(entry.typeId() == QMetaType::QString ? entry.toString().toStdString() : std::string());
    }
    QStringList list;
    for (const std::string& path : RecentList::FromEntries(texts))
        list << Shown(path);
    return list;
}

QVariantMap ToGroup(const QStringList& list)
{
    std::vector<std::string> native;
    for (const QString& entry : list)
        native.push_back(Native(entry));
    QVariantMap entries;
    const std::vector<std::string> texts = RecentList::ToEntries(native);
    // Places count from 1: texts[0] is stored under EntryName(1), where FromGroup starts reading.
    for (size_t i = 0; i < texts.size(); ++i)
        entries.insert(QString::fromStdString(RecentList::EntryName(static_cast<int>(i) + 1)),
                       QString::fromStdString(texts[i]));
    return entries;
}

QString MenuText(int place, const QString& path)
{
    return QString::fromStdString(RecentList::MenuLabel(place, Native(path)));
}

} // namespace RecentFiles
