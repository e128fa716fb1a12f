#pragma once

#include <QString>
#include <QStringList>
#include <set>

namespace quorvals {

// One card of a cloze note: deletion `number` ({{cN::text}} or {{cN::text::hint}}) taken out,
// every other deletion filled in. Deletions may nest, as Anki allows.
struct ClozeCard {
    QString question;    // the field's HTML with kClozeGap where each deletion of the number was
    QStringList hints;   // each gap's hint (HTML), empty when it has none, in order
    QStringList answers; // each deletion's text (HTML), its own deletions filled in
};

// Stands for a gap in ClozeCard::question until the text is plain, so that no markup rule
// reads the brackets that will replace it.
inline constexpr char16_t kClozeGap = u'\uE000'; // private use

// The numbers of the field's deletions.
std::set<int> clozeNumbers(const QString& html);
ClozeCard clozeCard(const QString& html, int number);

} // namespace quorvals
