#pragma once

#include "AnkiCollection.h"

#include <map>
#include <memory>
#include <QByteArray>
#include <QString>
#include <string>

namespace quorvals {

class BoundedZip;

// Bounds on what a package may expand to; beyond them it is refused as a zip bomb.
struct AnkiLimits {
    std::uint64_t entries = 500000;
    std::uint64_t database = std::uint64_t(4) << 30;
    std::uint64_t mediaFile = std::uint64_t(256) << 20;
    std::uint64_t total = std::uint64_t(64) << 30;
};

// An Anki package (.apkg, or a whole collection as .colpkg), in any of its forms: the newest
// collection it holds (collection.anki21b, else collection.anki21, else collection.anki2) and
// its media, read entry by entry when asked for. Throws AnkiError naming what is wrong.
class AnkiPackage {
public:
    explicit AnkiPackage(const std::string& path, AnkiLimits limits = {});
    ~AnkiPackage();
    AnkiPackage(const AnkiPackage&) = delete;
    AnkiPackage& operator=(const AnkiPackage&) = delete;

    const QString& form() const { return FForm; } // the collection's entry name
    const AnkiCollection& collection() const { return *FCollection; }

    // Media files by the name the notes use for them.
    bool hasMedia(const QString& name) const { return FMedia.count(name) > 0; }
    // A media file's bytes, decompressed. Throws AnkiError when its entry is damaged.
    QByteArray media(const QString& name) const;

private:
    struct MediaEntry {
        std::uint64_t index = 0;
        std::uint64_t size = 0; // as the newest form's map gives it, else 0
    };
    void openPackage(const std::string& path);
    void readMediaMap();

    AnkiLimits FLimits;
    std::unique_ptr<BoundedZip> FZip;
    QString FForm;
    bool FCompressedMedia = false;
    std::unique_ptr<AnkiCollection> FCollection;
    std::map<QString, MediaEntry> FMedia;
};

} // namespace quorvals
