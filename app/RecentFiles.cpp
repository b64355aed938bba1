#include "RecentFiles.h"

#include "platform/TRegistry.h"

#include <QVariantMap>

namespace RecentFiles {

namespace {

// Entries are named by their place, 1 for the newest.
QString EntryName(int place)
{
    return QString::number(place);
}

} // namespace

QStringList Pushed(QStringList list, const QString& path)
{
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > Limit)
        list.removeLast();
    return list;
}

QStringList Load()
{
    TRegistry registry;
    if (!registry.OpenKey(QString::fromUtf8(SettingsKey), false))
        return {};
    const QVariantMap stored = registry.ReadGroup(QString::fromUtf8(Group));
    QStringList list;
    for (int place = 1; place <= Limit; ++place) {
        const QVariant entry = stored.value(EntryName(place));
        if (entry.typeId() == QMetaType::QString && !entry.toString().isEmpty() && !list.contains(entry.toString()))
            list << entry.toString();
    }
    return list;
}

void Store(const QStringList& list)
{
    TRegistry registry;
    registry.OpenKey(QString::fromUtf8(SettingsKey), true); // when it fails, the write names the failure
    QVariantMap entries;
    for (int place = 1; place <= list.size() && place <= Limit; ++place)
        entries.insert(EntryName(place), list[place - 1]);
    registry.WriteGroup(QString::fromUtf8(Group), entries);
}

} // namespace RecentFiles
