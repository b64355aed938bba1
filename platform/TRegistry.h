#pragma once

// Per-user settings kept as named 32-bit integers under a key, over QSettings: the registry
// on Windows, a settings file under $XDG_CONFIG_HOME (default ~/.config) elsewhere. A key
// such as "Software\Orlundsoft\TarnixTileSetViewer\" is the file
// Orlundsoft/TarnixTileSetViewer.conf there, and it exists when that file does.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <string>

class QSettings;

enum class TRegistryStatus {
    Ok,
    Missing,      // no value of that name
    NotAnInteger, // the value is anything but a 32-bit integer
    NotOpen,      // no key is open
    NotStored,    // the settings could not be stored; the file is left as it was
};

// What a read or a write came to; Message names the value (or the file) and why, when not Ok.
struct TRegistryResult {
    TRegistryStatus Status = TRegistryStatus::Ok;
    std::string Message;

    bool Ok() const { return Status == TRegistryStatus::Ok; }
};

class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // A settings file larger than this is never read: no five numbers need it, and parsing
    // one of many megabytes would cost seconds and a gigabyte at each start.
    static constexpr qint64 MaxFileSize = 64 * 1024;

    // Opens key (relative to the user's root); with canCreate, creates it when missing.
    // False when it cannot be opened (or created), and when its settings file is larger than
    // MaxFileSize, which is then not read at all.
    bool OpenKey(const QString& key, bool canCreate);
    // Whether the settings file of key is too large to be read (see MaxFileSize).
    static bool FileTooLarge(const QString& key);
    // Opens key to be written anew, creating it when missing: whatever it held is neither
    // read nor kept (however large or damaged), so the first write replaces it with a file of
    // that one value, and each later write adds its own. False when it can be neither opened
    // nor created.
    bool OpenKeyAnew(const QString& key);
    void CloseKey();
    // From BeginUpdate to Commit, writes change the open key's values in memory only; Commit
    // stores them all as one replacement of the whole file, so that a failure leaves the
    // previous file as it was. Commit's message names the file and why.
    void BeginUpdate();
    [[nodiscard]] TRegistryResult Commit();
    // The names of the open key's values, and, between BeginUpdate and Commit, taking one out.
    QStringList ValueNames() const { return FValues.keys(); }
    void RemoveValue(const QString& name) { FValues.remove(name); }
    // Why the last OpenKey found a settings file it would not read (a pipe, a folder, a
    // link loop, no access); empty when there was none.
    const QString& LastError() const { return FLastError; }

    // Whether the open key holds a value of that name, of any type.
    bool ValueExists(const QString& name) const;
    // The value as a 32-bit integer into value; when it is missing or anything but a 32-bit
    // integer, value is left as it was and the message names the value.
    [[nodiscard]] TRegistryResult ReadInteger(const QString& name, int32_t& value) const;
    // Stores the value at once, together with every other value of the key: a complete new
    // file that has been read back whole replaces the old one, so a failure (a full disk, an
    // unwritable folder, a crash) leaves the old file as it was. The message names the value
    // when it cannot be stored.
    [[nodiscard]] TRegistryResult WriteInteger(const QString& name, int32_t value);

    // The values of the open key whose names lie in group ("group/name"), by name within it.
    QVariantMap ReadGroup(const QString& group) const;
    // Puts values (by name within group) in place of every value the group holds, stored at
    // once as WriteInteger stores; the key's other values stay as they are. The message names
    // the group when they cannot be stored.
    [[nodiscard]] TRegistryResult WriteGroup(const QString& group, const QVariantMap& values);

    // Where the settings of key live on this platform.
    static QString KeyLocation(const QString& key);

private:
    bool Open(const QString& key, bool canCreate, bool anew);
    // Stores values as the key's whole content; false when they cannot be stored.
    bool Store(const QVariantMap& values);

    std::unique_ptr<QSettings> FSettings; // Windows: the open key
    QString FLocation;                    // the open key's place; empty while none is open
    // The key's values as they stand stored, read when the key was opened and kept up to date
    // by every write, so that each write stores all of them.
    QVariantMap FValues;
    QString FLastError;
    bool FUpdating = false;
};
