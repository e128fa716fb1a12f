#include "PictureRules.h"

#include <optional>
#include <QString>
#include <QStringDecoder>

namespace quorvals {
namespace {

std::optional<QString> composedForm(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text.normalized(QString::NormalizationForm_C);
}

} // namespace

bool typedAnswerMatches(std::string_view typed, std::string_view answer) {
    if (typed == answer)
        return true;
    const std::optional<QString> t = composedForm(typed), a = composedForm(answer);
    return t && a && *t == *a;
}

std::string comparedFormOf(std::string_view answer) {
    const std::optional<QString> composed = composedForm(answer);
    return composed ? composed->toStdString() : std::string(answer);
}

std::string answerTextOf(std::string_view pictureName) {
    std::string_view s = pictureName;
    if (const std::size_t dot = s.find('.'); dot != std::string_view::npos)
        s.remove_prefix(dot + 1);
    if (const std::size_t dot = s.find('.'); dot != std::string_view::npos)
        s = s.substr(0, dot);
    return std::string(s);
}

} // namespace quorvals
