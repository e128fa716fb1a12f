#pragma once

#include "lists/WordList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <QByteArray>
#include <QString>
#include <vector>

namespace quorvals {

class BoundedZip;

// Bounds on what a .cards export may expand to.
struct MnemosyneLimits {
    std::uint64_t entries = 100000;
    std::uint64_t xml = std::uint64_t(256) << 20;
    std::uint64_t mediaFile = std::uint64_t(64) << 20;
};

// Mnemosyne's .cards export: a zip of cards.xml (its sync log: facts, and the cards made of
// them) and the media the facts show. Each card becomes an entry, drawn and asked as Mnemosyne
// shows it: front to back, both ways, and vocabulary (the word asks for its meaning, the
// meaning for the word). The archive is read from memory; names in it are only keys, and every
// size is bounded. Throws std::runtime_error naming what is wrong.
class MnemosyneCards {
public:
    explicit MnemosyneCards(const QByteArray& archive, MnemosyneLimits limits = {});
    ~MnemosyneCards();
    MnemosyneCards(const MnemosyneCards&) = delete;
    MnemosyneCards& operator=(const MnemosyneCards&) = delete;

    const WordList& entries() const { return FEntries; }
    bool hasMedia(const QString& name) const { return FMedia.count(name) > 0; }
    // A media file's bytes. Throws std::runtime_error when its entry is damaged.
    QByteArray media(const QString& name) const;

private:
    void readCards();

    QByteArray FArchive; // the zip reads it in place
    MnemosyneLimits FLimits;
    std::unique_ptr<BoundedZip> FZip;
    std::map<QString, std::uint64_t> FMedia; // name → index in the zip
    WordList FEntries;
};

// Whether bytes are a zip that holds cards.xml, as a .cards export does.
bool isMnemosyneCards(const QByteArray& bytes);

} // namespace quorvals
