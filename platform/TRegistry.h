#pragma once

// Per-user settings kept as named 32-bit integers under a key, over QSettings: the registry
// on Windows, a settings file under $XDG_CONFIG_HOME (default ~/.config) elsewhere. A key
// such as "Software\Orlundsoft\TarnixTileSetViewer\" is the file
// Orlundsoft/TarnixTileSetViewer.conf there, and it exists when that file does.

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

class QSettings;

// A value that cannot be read or written; the text names the value.
class ERegistryException : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens key (relative to the user's root); with canCreate, creates it when missing.
    // False when it cannot be opened (or created).
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();

    // Whether the open key holds a value of that name, of any type.
    bool ValueExists(const QString& name) const;
    // The value as a 32-bit integer; raises ERegistryException naming the value when it is
    // missing or anything but a 32-bit integer.
    int32_t ReadInteger(const QString& name) const;
    // Stores the value at once (a whole new file replaces the old, so a failure never leaves
    // it half-written); raises ERegistryException naming the value when it cannot be stored.
    void WriteInteger(const QString& name, int32_t value);

    // Where the settings of key live on this platform.
    static QString KeyLocation(const QString& key);

private:
    std::unique_ptr<QSettings> FSettings;
};
