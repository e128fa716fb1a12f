#pragma once

#include "lists/FieldText.h"

#include <QString>
#include <string>

namespace quorvals {

// One cloze deletion as a picture: the field's text with each gap of the number as "[...]" (or
// "[hint]"), and the deletions' texts as the answer, as Anki shows the card.
struct ClozeText {
    QString text;        // plain text to draw, line breaks kept
    QString answer;      // the deletions' texts, joined by ", "
    std::string problem; // why the deletion makes no picture, or empty
};

// `html`: the field is HTML (Anki's packages, an export with "#html:true"), else plain text.
ClozeText clozeText(const QString& field, int number, bool html);

} // namespace quorvals
