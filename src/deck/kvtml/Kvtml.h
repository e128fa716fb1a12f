#pragma once

#include "lists/WordList.h"

#include <QByteArray>
#include <string>

namespace quorvals {

// A KDE vocabulary file: each entry's translations are its columns, in the order of the file's
// languages; a file of one language whose entries have comments asks for the word by its
// comment unless columns are given. Throws std::runtime_error "line N: <reason>" when the XML
// is broken, and says what the file is not when it is no vocabulary. The whole file is read
// before the first entry is given.
void readKvtml(const QByteArray& bytes, const Columns& columns, std::string* choice,
               const WordSink& each);

} // namespace quorvals
