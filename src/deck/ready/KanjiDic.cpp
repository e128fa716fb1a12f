#include "ready/KanjiDic.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QXmlStreamReader>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace quorvals {
namespace {

// The most text a KANJIDIC2 file may hold: Debian's is 16 MB.
constexpr qsizetype kMaxTextBytes = qsizetype(256) << 20;

// The file's text; a gzip file may hold several members one after the other. Only a regular file
// is read: a FIFO or a device would block or never end.
QByteArray gunzip(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(name + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw std::runtime_error(name + ": not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    gzFile file = ::gzdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        throw std::runtime_error(name + ": cannot read it");
    }
    QByteArray text;
    char buffer[1 << 16];
    for (;;) {
        const int read = ::gzread(file, buffer, sizeof buffer);
        if (read < 0) {
            int code = 0;
            const std::string reason = ::gzerror(file, &code);
            ::gzclose(file);
            throw std::runtime_error(name + ": " +
                                     (code == Z_ERRNO ? std::strerror(errno) : reason));
        }
        if (read == 0)
            break;
        if (text.size() + read > kMaxTextBytes) {
            ::gzclose(file);
            throw std::runtime_error(name + ": more than " + std::to_string(kMaxTextBytes >> 20) +
                                     " MB of text, which no KANJIDIC2 is");
        }
        text.append(buffer, read);
    }
    ::gzclose(file);
    return text;
}

int numberIn(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : 0;
}

} // namespace

std::vector<Kanji> readKanjidic(const std::string& path) {
    try {
        const QByteArray text = gunzip(path);
        QXmlStreamReader xml(text);
        std::vector<Kanji> characters;
        characters.reserve(14 * 1024);
        Kanji kanji;
        bool root = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) {
                if (xml.isEndElement() && xml.name() == u"character" && !kanji.literal.isEmpty())
                    characters.push_back(std::move(kanji)), kanji = Kanji{};
                continue;
            }
            const QStringView name = xml.name();
            if (!root) {
                if (name != u"kanjidic2")
                    throw std::runtime_error(path + ": not KANJIDIC2 (no kanjidic2 element)");
                root = true;
            } else if (name == u"literal") {
                kanji.literal = xml.readElementText();
            } else if (name == u"freq") {
                kanji.frequency = numberIn(xml.readElementText());
            } else if (name == u"grade") {
                kanji.grade = numberIn(xml.readElementText());
            } else if (name == u"jlpt") {
                kanji.jlpt = numberIn(xml.readElementText());
            } else if (name == u"reading") {
                const QString type = xml.attributes().value(QLatin1String("r_type")).toString();
                const QString reading = xml.readElementText();
                if (type == u"ja_on")
                    kanji.on.push_back(reading);
                else if (type == u"ja_kun")
                    kanji.kun.push_back(reading);
            } else if (name == u"meaning") {
                const QString language = xml.attributes().value(QLatin1String("m_lang")).toString();
                kanji.meanings[language.isEmpty() ? QStringLiteral("en") : language].push_back(
                    xml.readElementText());
            }
        }
        if (xml.hasError())
            throw std::runtime_error(path + ": line " + std::to_string(xml.lineNumber()) + ": " +
                                     xml.errorString().toStdString());
        if (characters.empty())
            throw std::runtime_error(path + ": the file has no characters");
        return characters;
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string("Cannot read KANJIDIC2: ") + error.what() +
                                 ". Debian's kanjidic-xml package installs it.");
    }
}

} // namespace quorvals
