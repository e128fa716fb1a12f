#pragma once

#include "lists/WordList.h"

#include <QByteArrayView>
#include <QChar>
#include <QStringList>

namespace quorvals {

// A list as LibreOffice Calc or Excel saves it (.csv): RFC 4180 quoting, any line ends, a
// UTF-8 byte order mark or none, and no header line of Anki's to name the separator.

// The separator the first record uses outside quotes: comma, semicolon or tab, whichever it
// holds most of (a comma when it holds none).
QChar spreadsheetSeparator(QByteArrayView bytes);

// Whether a first row names the columns rather than holding a card: it holds both names
// `columns` gives, or each of its cells that holds anything is a word spreadsheets use for a
// column of cards (Front, Back, Question, Answer, Term, Definition, Word, Translation, a
// language's name...).
bool isHeaderRow(const QStringList& cells, const Columns& columns);

} // namespace quorvals
