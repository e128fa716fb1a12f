#pragma once

#include <cstdint>
#include <functional>
#include <QImage>
#include <QSize>
#include <string>

namespace quorvals {

// Metafiles are drawn by libwmf and libemf2svg, old C code that reads hostile vector input, so
// never in the quiz's process: the helper program quorvals-metafile draws one in a child process
// that limits itself before it reads a byte (a second of processor time, a gigabyte of address
// space, no files written) and that its parent kills once a few seconds of waiting are past.
// Whatever does not come back whole, in time, from a helper that ended well, is not a picture.
enum class MetafileFit {
    Corner, // drawn at its natural size, of which only the top-left corner of the size given
    Whole,  // drawn whole, scaled into the size given with its shape kept
};

// What the helper is held to. The wall-clock deadline covers a helper that waits instead of
// working, and a machine too busy to give it its second.
struct MetafileLimits {
    int processorSeconds;
    std::uint64_t addressSpaceBytes; // 0: none (an AddressSanitizer build reserves terabytes)
    int deadlineMilliseconds;
};
MetafileLimits metafileLimits();

// The installed helper, found from the running program's own folder: beside it (the build tree),
// else where the package installs it (libexec); a test run from the build tree takes the one
// built there.
std::string metafileHelperPath();

// The metafile open at fileFd (a regular file, read from its start), "wmf" or "emf", drawn by the
// helper at that path into at most `size`. whileWaiting, if given, is called every few
// milliseconds until the helper has answered, so that a window can go on painting. Throws
// QuizError "Metafile is not valid" for any failure of the drawing, "Cannot open file "<helper>".
// <reason>" when the helper cannot be started.
QImage drawMetafileInHelper(int fileFd, const char* kind, MetafileFit fit, QSize size,
                            const std::function<void()>& whileWaiting = {},
                            const std::string& helper = metafileHelperPath());

// What the helper writes on its standard output: this tag, the width and the height as 32-bit
// little-endian numbers, then the pixels, row by row, as 32-bit ARGB in the same order.
inline constexpr char kMetafilePipeTag[4] = {'Q', 'V', 'M', 'F'};
inline constexpr std::size_t kMetafilePipeHeader = 12;
// The largest picture a side that may be asked of the helper.
inline constexpr int kMetafileMaxAskedSide = 4096;

// Called by the helper first of all: the limits above, an end when its parent goes, and no
// descriptor but the three standard ones.
void limitThisMetafileHelper();

} // namespace quorvals
