#pragma once

// TSettingsStore: the one owner of the viewer's settings file. It is read when the window is
// built, and again before each store; each feature registers its group (its values as they are to be stored) and
// reads what was loaded for it; everything is stored at the end as one atomic replacement of
// the whole file, and a group may be stored at once too (the recent list, at each open). A
// run that only renders the window (a screenshot) neither reads nor writes anything.

#include "core/Placement.h"
#include "platform/TRegistry.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>

class TSettingsStore {
public:
    // The placement's values live at the top of the key, the others in groups.
    static inline const QString TopLevel = QString();

    explicit TSettingsStore(bool remembered);

    bool Remembered() const { return FRemembered; }
    // Whether the file could be read and held anything; why not, when it could not be read.
    bool Loaded() const { return FLoaded; }
    const QString& LoadError() const { return FLoadError; }
    // The loaded values, read as the registry layer reads them (a missing key has none).
    const TRegistry& Values() const { return FRegistry; }
    QVariantMap Group(const QString& group) const;

    // values gives the group's values as they are to be stored now.
    void Register(const QString& group, std::function<QVariantMap()> values);

    enum class TStatus {
        Ok,
        CannotOpen, // the file can be neither read nor made
        NotStored,  // the values could not be stored; the file is left as it was
    };
    struct TResult {
        TStatus Status = TStatus::Ok;
        QString Message; // the file and the reason when not Ok
        bool Told = false; // an earlier store failed for this same reason: not to be said again

        bool Ok() const { return Status == TStatus::Ok; }
    };
    // Stores the registered groups named (all of them when empty) with every other group as
    // the file holds it now (another viewer of the same user may have stored since), as one
    // replacement of the file. The file is read again first, so a group's values may be
    // worked out from what it holds (Group) while they are asked for.
    TResult Store(const QStringList& groups = {});

private:
    bool FRemembered;
    bool FLoaded = false;
    QString FLoadError;
    TRegistry FRegistry;
    std::map<QString, std::function<QVariantMap()>> FGroups;
    QString FToldError; // the reason of the last failed store
};

// The loaded settings as the placement's and the view's rules read them (each value missing,
// a 32-bit integer, or junk), by their names within group ("": the top of the key).
Placement::TValueReader SettingsReader(const TRegistry& registry, const QString& group = {});
