#include "RecentFiles.h"

#include "platform/NativePath.h"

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

QStringList FromGroup(const QVariantMap& stored)
{
    QStringList list;
    for (int place = 1; place <= Limit; ++place) {
        const QVariant entry = stored.value(EntryName(place));
        QString path;
        if (entry.typeId() == QMetaType::QString)
            path = entry.toString();
        else if (entry.typeId() == QMetaType::QByteArray)
            path = QString::fromStdU16String(PathFromNative(entry.toByteArray().toStdString()));
        if (!path.isEmpty() && !list.contains(path))
            list << path;
    }
    return list;
}

QVariantMap ToGroup(const QStringList& list)
{
    QVariantMap entries;
    for (int place = 1; place <= list.size() && place <= Limit; ++place) {
        const QString& path = list[place - 1];
        const std::string bytes = NativeFromPath(path.toStdU16String());
        if (QString::fromUtf8(bytes) == path)
            entries.insert(EntryName(place), path);
        else
            entries.insert(EntryName(place), QByteArray::fromStdString(bytes));
    }
    return entries;
}

} // namespace RecentFiles
