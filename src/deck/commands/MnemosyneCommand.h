#pragma once

#include "writing/DeckWriter.h"

#include <QString>
#include <string>

namespace quorvals {

struct MnemosyneRequest {
    std::string file; // a .cards export or a tab-separated one, or "-"
    QString font;
    std::string folder;
    WriteOptions options;
    std::string media; // Mnemosyne's media folder, for a tab-separated export's images
};
// Either of Mnemosyne's exports: the .cards archive, which holds its images, or the
// tab-separated text, whose every field is HTML and whose images are in --media.
int makeMnemosyneDeck(const MnemosyneRequest& request);
// The .cards archive, its bytes read already.
int makeMnemosyneCardsDeck(const MnemosyneRequest& request, const QByteArray& bytes);

} // namespace quorvals
