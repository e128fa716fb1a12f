// Any bytes as a metafile of one kind: refused with the quiz's error or drawn, never a crash, a
// read outside the file or a picture larger than the corner on show.
#include "Metafile.h"
#include "QuizError.h"

#include <cstdint>
#include <cstdlib>
#include <QGuiApplication>

namespace quorvals::fuzz {

inline int drawMetafile(MetafileKind kind, const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "metafile_fuzzer";
    static char* argv[] = {name, nullptr};
    static const QGuiApplication application((qputenv("QT_QPA_PLATFORM", "offscreen"), argc), argv);
    const QSize shown(97, 89);
    try {
        const Metafile metafile(kind, {data, size});
        const QImage corner = metafile.drawCorner(shown);
        if (corner.width() > shown.width() || corner.height() > shown.height() ||
            corner.size() != metafile.naturalSize().boundedTo(shown))
            std::abort();
    } catch (const QuizError&) {
    }
    return 0;
}

} // namespace quorvals::fuzz
