// Word lists, note exports and vocabulary files are outside input: any bytes read as one or
// refused with a message, and every field's markup read to a text that holds no markup of its
// own making.
#include "lists/FieldText.h"
#include "lists/WordList.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* name : {"list.txt", "list.kvtml"}) {
        try {
            for (const quorvals::WordEntry& entry :
                 quorvals::readWordList(QString::fromLatin1(name), bytes, {}))
                if (entry.line < 1)
                    std::abort();
        } catch (const std::runtime_error&) {
        }
    }
    const QString text = QString::fromUtf8(bytes);
    for (const quorvals::FieldContent& content :
         {quorvals::fieldContentOfHtml(text), quorvals::fieldContentOfText(text)})
        if (content.answer.contains('\n') || content.answer != content.answer.trimmed() ||
            content.text != content.text.trimmed())
            std::abort();
    return 0;
}
